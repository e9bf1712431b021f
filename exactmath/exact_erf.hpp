// A correctly rounded error function: exact_erf(x) is erf(x) rounded to the
// nearest double (ties cannot occur: erf(x) is transcendental for every
// double x != 0), over the whole range: odd, exact_erf(±0) = ±0, subnormal
// results near 0, ±1 from |x| = 5.9215871957945... on (where erf rounds to
// ±1) and at ±inf, and every NaN argument gives the quiet NaN
// 0x7FF8000000000000. It uses only IEEE additions, subtractions and
// multiplications in double precision, each rounded on its own (no fused
// multiply-add), and integer arithmetic, so it gives the same bits on every
// platform and at every optimisation level.
#pragma once

#include <cstdint>

#include "simd_level.hpp"

namespace volkit {

double exact_erf(double x);

// out[i] = exact_erf(in[i]) for i < count; `in` and `out` may be the same
// array. The fast path runs across the block on the given instruction set
// (every level gives the same bits); lanes it cannot settle are finished one
// by one. Precondition: simd_level_supported(level).
void exact_erf_block(SimdLevel level, const double* in, double* out, int32_t count);

// The rare accurate path alone, for tests: the same results as exact_erf,
// through exact integer arithmetic for every argument.
double exact_erf_accurate(double x);

// Whether the fast path alone settles exact_erf(x), for tests that check the
// accurate path is reached where it must be.
bool exact_erf_fast_path_settles(double x);

}  // namespace volkit
