// A correctly rounded exponential: exact_exp(x) is e^x rounded to the nearest
// double (ties cannot occur: e^x is irrational for every double x != 0), over
// the whole range: overflow to +inf, underflow through the subnormals to +0,
// exact_exp(±0) = 1, exact_exp(-inf) = +0, exact_exp(+inf) = +inf, and every
// NaN argument gives the quiet NaN 0x7FF8000000000000. It uses only IEEE
// additions, subtractions and multiplications in double precision, each
// rounded on its own (no fused multiply-add), and integer arithmetic, so it
// gives the same bits on every platform and at every optimisation level.
#pragma once

#include <cstdint>

#include "simd_level.hpp"

namespace volkit {

double exact_exp(double x);

// out[i] = exact_exp(in[i]) for i < count; `in` and `out` may be the same
// array. The fast path runs across the block on the given instruction set
// (every level gives the same bits); lanes it cannot settle are finished one
// by one. Precondition: simd_level_supported(level).
void exact_exp_block(SimdLevel level, const double* in, double* out, int32_t count);

// The rare accurate path alone, for tests: the same results as exact_exp,
// through exact integer arithmetic for every finite argument from 2^-60 in
// magnitude up to the overflow and underflow thresholds.
double exact_exp_accurate(double x);

// Whether the fast path alone settles exact_exp(x), for tests that check the
// accurate path is reached where it must be.
bool exact_exp_fast_path_settles(double x);

}  // namespace volkit
