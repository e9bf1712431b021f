// A correctly rounded natural logarithm: exact_log(x) is ln x rounded to the
// nearest double (ties cannot occur: ln x is irrational for every double
// x != 1), over the whole range, subnormal arguments included:
// exact_log(1) = +0, exact_log(±0) = -inf, exact_log(+inf) = +inf, and every
// negative or NaN argument gives the quiet NaN 0x7FF8000000000000. It uses
// only IEEE additions, subtractions and multiplications in double precision,
// each rounded on its own (no fused multiply-add), and integer arithmetic, so
// it gives the same bits on every platform and at every optimisation level.
#pragma once

#include <cstdint>

#include "simd_level.hpp"

namespace volkit {

double exact_log(double x);

// out[i] = exact_log(in[i]) for i < count; `in` and `out` may be the same
// array. The fast path runs across the block on the given instruction set
// (every level gives the same bits); lanes it cannot settle are finished one
// by one. Precondition: simd_level_supported(level).
void exact_log_block(SimdLevel level, const double* in, double* out, int32_t count);

// The rare accurate path alone, for tests: the same results as exact_log,
// through exact integer arithmetic for every argument.
double exact_log_accurate(double x);

// Whether the fast path alone settles exact_log(x), for tests that check the
// accurate path is reached where it must be.
bool exact_log_fast_path_settles(double x);

}  // namespace volkit
