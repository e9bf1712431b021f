// MPFR as the reference for the correctly rounded functions: f(x) correctly
// rounded to a double (subnormals included), how close f(x) lies to a
// rounding midpoint, and mixes of arguments covering each function's range.
#pragma once

#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "float_bits.hpp"

namespace mpfr_reference {

using Function = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// The exponent range of doubles, so that mpfr_subnormalize rounds once to
// the subnormal grid. MPFR keeps it per thread: call in every thread.
inline void use_double_range() {
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
}

// f(x) rounded to nearest as a double (a NaN result is the quiet NaN).
inline double rounded(Function f, double x) {
    mpfr_t v;
    mpfr_init2(v, 53);
    mpfr_set_d(v, x, MPFR_RNDN);
    int inexact = f(v, v, MPFR_RNDN);
    inexact = mpfr_subnormalize(v, inexact, MPFR_RNDN);
    const double result = mpfr_nan_p(v) ? from_bits<double>(0x7FF8000000000000ull) : mpfr_get_d(v, MPFR_RNDN);
    mpfr_clear(v);
    return result;
}

// ||f(x)| / ulp - (k + 1/2)| for the nearest midpoint, in ulps of a normal
// result, from f(x) to the precision of `wide`; -1 outside the normal range.
inline double midpoint_distance(Function f, double x, mpfr_t wide) {
    mpfr_set_d(wide, x, MPFR_RNDN);
    f(wide, wide, MPFR_RNDN);
    if (!mpfr_number_p(wide) || mpfr_zero_p(wide) || mpfr_get_exp(wide) < -1021 || mpfr_get_exp(wide) > 1024) {
        return -1;
    }
    // f(x) = m 2^E with m in [1/2, 1): the ulp is 2^(E - 53).
    mpfr_mul_2si(wide, wide, 53 - mpfr_get_exp(wide), MPFR_RNDN);
    mpfr_abs(wide, wide, MPFR_RNDN);
    mpfr_frac(wide, wide, MPFR_RNDN);
    mpfr_sub_d(wide, wide, 0.5, MPFR_RNDN);
    return std::fabs(mpfr_get_d(wide, MPFR_RNDN));
}

// Random doubles for the argument mixes below.
class RandomArguments {
public:
    explicit RandomArguments(uint64_t seed) : rng_(seed) {}

protected:
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }

    std::mt19937_64 rng_;
};

// Arguments of exp over the whole range: the arguments of Gaussians near their
// centre, the whole finite range, the subnormal results, tiny magnitudes
// and arbitrary bit patterns (NaN, infinities and huge values among them).
class ExpArguments : public RandomArguments {
public:
    using RandomArguments::RandomArguments;

    double operator()() {
        const unsigned kind = static_cast<unsigned>(rng_() % 10);
        switch (kind) {
            case 0:
            case 1:
                return uniform(-60, 0);
            case 2:
                return uniform(-745.2, -708);
            case 3:
                return std::ldexp(uniform(-1, 1), static_cast<int>(rng_() % 80) - 70);
            case 4:
                return from_bits<double>(rng_());
            case 5:
                return uniform(-1, 1);
            default:
                return uniform(-746, 710);
        }
    }
};

// Arguments of log over the whole range: distribution values F and 1 - F,
// arguments near 1 down to 2^-45 from it, every positive double (subnormals
// included) and arbitrary bit patterns (negative, zero, NaN, infinities).
class LogArguments : public RandomArguments {
public:
    using RandomArguments::RandomArguments;

    double operator()() {
        const unsigned kind = static_cast<unsigned>(rng_() % 10);
        switch (kind) {
            case 0:
            case 1:
            case 2:
                return uniform(0, 1);
            case 3:
                return 1 + std::ldexp(uniform(-1, 1), -static_cast<int>(rng_() % 45));
            case 4:
                return from_bits<double>(rng_());
            case 5:
                return from_bits<double>(rng_() % 0x0010000000000000ull);
            default:
                return from_bits<double>(rng_() % 0x7FF0000000000000ull);
        }
    }
};

// Arguments of erf over the whole range: standardised sample values, the
// tiny magnitudes and subnormals (results near 0), the arguments where erf
// comes near ±1, and arbitrary bit patterns (NaN, infinities, huge values).
class ErfArguments : public RandomArguments {
public:
    using RandomArguments::RandomArguments;

    double operator()() {
        const unsigned kind = static_cast<unsigned>(rng_() % 10);
        switch (kind) {
            case 0:
            case 1:
            case 2:
                return uniform(-6, 6);
            case 3:
                return std::ldexp(uniform(-1, 1), -static_cast<int>(rng_() % 1080));
            case 4:
                return from_bits<double>(rng_());
            case 5:
                return uniform(-0.0625, 0.0625);
            case 6:
                return uniform(4.5, 6);
            default:
                return uniform(-3, 3);
        }
    }
};

}  // namespace mpfr_reference
