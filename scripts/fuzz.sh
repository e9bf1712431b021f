#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the fuzzers (preset "fuzz": clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each of them for
# SECONDS (default 600), one after another, at low priority. Each starts from
# its seeds (tests/fuzz/corpus/<name>), its regression inputs
# (tests/fuzz/regressions/<name>) and what earlier runs found
# (build/fuzz-corpus/<name>), with tests/fuzz/<name>.dict. An input that
# fails is kept in build/fuzz-artifacts/<name>/; minimise it with
#   build/fuzz/fuzzers/<name> -minimize_crash=1 -runs=100000 <input>
# and add the result to tests/fuzz/regressions/<name>/ with the fix.
# Exits non-zero when any fuzzer found a failing input.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}

cmake --preset fuzz > /dev/null
cmake --build --preset fuzz -j "$(nproc)" > build/fuzz.build.log 2>&1 || { tail -50 build/fuzz.build.log; exit 1; }

# As in the fuzz tests: without it LeakSanitizer's own thread can fault at
# exit in the OpenMP workers' dynamic TLS (tests/fuzz/CMakeLists.txt says more).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0"

failed=0
for fuzzer in build/fuzz/fuzzers/*; do
  name=$(basename "$fuzzer")
  found=build/fuzz-corpus/$name
  artifacts=build/fuzz-artifacts/$name
  mkdir -p "$found" "$artifacts"
  inputs=("$found" "tests/fuzz/corpus/$name")
  [[ -d tests/fuzz/regressions/$name ]] && inputs+=("tests/fuzz/regressions/$name")
  dictionary=()
  [[ -f tests/fuzz/$name.dict ]] && dictionary=("-dict=tests/fuzz/$name.dict")
  echo "== $name: $seconds s"
  if ! nice -n 10 "$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$artifacts/" "${dictionary[@]}" "${inputs[@]}" > "build/fuzz-$name.log" 2>&1; then
    failed=1
    echo "fuzz.sh: $name found a failing input (see build/fuzz-$name.log and $artifacts)"
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "build/fuzz-$name.log" || true
done
exit $failed
