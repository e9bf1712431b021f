// Error-free transformations of double arithmetic: a sum or product as an
// unevaluated pair hi + lo of doubles, from IEEE additions, subtractions and
// multiplications each rounded on its own (no fused multiply-add), so that
// they give the same bits on every platform.
#pragma once

#include "simd.hpp"

namespace volkit::double_double {

struct DoubleDouble {
    double hi, lo;
};

// hi + lo = a + b exactly, when |a| >= |b| or a = 0.
VOLKIT_ALWAYS_INLINE DoubleDouble fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// hi + lo = a + b exactly, for any a and b.
VOLKIT_ALWAYS_INLINE DoubleDouble two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a as hi + lo, each of at most 26 significant bits (Veltkamp).
VOLKIT_ALWAYS_INLINE DoubleDouble split(double a) {
    constexpr double kSplitter = 0x1p27 + 1;
    const double ca = kSplitter * a;
    const double hi = ca - (ca - a);
    return {hi, a - hi};
}

// hi + lo = a * b exactly (Dekker), with b already split, barring overflow
// and underflow.
VOLKIT_ALWAYS_INLINE DoubleDouble two_product(double a, double b, const DoubleDouble& b_split) {
    const DoubleDouble as = split(a);
    const double p = a * b;
    return {p, ((as.hi * b_split.hi - p) + as.hi * b_split.lo + as.lo * b_split.hi) + as.lo * b_split.lo};
}

// hi + lo = a * b exactly (Dekker), barring overflow and underflow.
VOLKIT_ALWAYS_INLINE DoubleDouble two_product(double a, double b) { return two_product(a, b, split(b)); }

}  // namespace volkit::double_double
