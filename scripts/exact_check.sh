#!/usr/bin/env bash
# exact_check.sh exp|log|erf [count] [threads]: the long check of exact_exp,
# exact_log or exact_erf against MPFR, 10^9 arguments over the whole range on
# all cores by default (about half an hour on two cores), and the arguments
# found closest to a rounding midpoint. Builds what it needs in build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release > /dev/null
cmake --build build/release -j "$(nproc)" --target exact_check > /dev/null
exec build/release/tests/exact_check "${1:?usage: exact_check.sh exp|log|erf [count] [threads]}" "${2:-1000000000}" "${3:-$(nproc)}"
