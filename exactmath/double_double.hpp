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

// hi + lo = a * b exactly (Dekker), barring overflow and underflow.
VOLKIT_ALWAYS_INLINE DoubleDouble two_product(double a, double b) {
    constexpr double kSplitter = 0x1p27 + 1;
    const double ca = kSplitter * a;
    const double ah = ca - (ca - a);
    const double al = a - ah;
    const double cb = kSplitter * b;
    const double bh = cb - (cb - b);
    const double bl = b - bh;
    const double p = a * b;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

}  // namespace volkit::double_double
