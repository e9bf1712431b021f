// erf and the natural logarithm by fixed algorithms of our own, in plain IEEE
// double operations each rounded on its own (no fused multiply-add, no call
// to the math library), so that they give the same bits on every platform
// and the Anderson-Darling statistic with them. Both stay within one ulp of
// the exact value (not always correctly rounded). Every NaN they produce is
// the quiet NaN 0x7FF8000000000000.
#pragma once

#include <cstdint>

#include "simd_level.hpp"

namespace volkit {

// erf(x): odd, erf(±0) = ±0, ±1 from |x| = 6 on (where erf rounds to ±1).
double fixed_erf(double x);

// ln(x): -inf at ±0, NaN below 0, +inf at +inf.
double fixed_log(double x);

// (fixed_erf((x - mean) / scale) + 1) * 0.5: the normal distribution
// function, bit for bit as written here.
double fixed_normal_cdf(double x, double mean, double scale);

// out[i] = fixed_normal_cdf(x[i], mean, scale) for i < count, bit for bit.
// out may be x. The _on forms run on a forced instruction-set level, for
// tests and benchmarks (every level gives the same bits); the others on the
// widest one the processor runs. Precondition: simd_level_supported(level).
void fixed_normal_cdf_array(const double* x, int32_t count, double mean, double scale, double* out);
void fixed_normal_cdf_array_on(SimdLevel level, const double* x, int32_t count, double mean, double scale, double* out);

// out[i] = fixed_log(x[i]) for i < count, bit for bit. out may be x.
void fixed_log_array(const double* x, int32_t count, double* out);
void fixed_log_array_on(SimdLevel level, const double* x, int32_t count, double* out);

}  // namespace volkit
