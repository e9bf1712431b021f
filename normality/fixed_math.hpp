// erf and the natural logarithm by fixed algorithms of our own, in plain IEEE
// double operations each rounded on its own (no fused multiply-add, no call
// to the math library), so that they give the same bits on every platform
// and the Anderson-Darling statistic with them. Both stay within one ulp of
// the exact value (not always correctly rounded). Every NaN they produce is
// the quiet NaN 0x7FF8000000000000.
#pragma once

namespace volkit {

// erf(x): odd, erf(±0) = ±0, ±1 from |x| = 6 on (where erf rounds to ±1).
double fixed_erf(double x);

// ln(x): -inf at ±0, NaN below 0, +inf at +inf.
double fixed_log(double x);

}  // namespace volkit
