// The error of a double function in ulps, against MPFR: what the erf and log
// tests measure.
#pragma once

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <ios>
#include <vector>

using MpfrFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// |computed - exact| in ulps of the exact value's binade, with the exact
// value from MPFR at 128 bits.
inline double ulp_error(double computed, double x, MpfrFunction f) {
    mpfr_t exact, diff;
    mpfr_inits2(128, exact, diff, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(exact, x, MPFR_RNDN);
    f(exact, exact, MPFR_RNDN);
    mpfr_sub_d(diff, exact, computed, MPFR_RNDN);
    mpfr_abs(diff, diff, MPFR_RNDN);
    // ulp of a double in [2^(E-1), 2^E) is 2^(E-53), no smaller than 2^-1074.
    const long exponent = std::max<long>(mpfr_get_exp(exact) - 53, -1074);
    mpfr_mul_2si(diff, diff, -exponent, MPFR_RNDN);
    const double error = mpfr_get_d(diff, MPFR_RNDU);
    mpfr_clears(exact, diff, static_cast<mpfr_ptr>(nullptr));
    return error;
}

inline double worst_error(const std::vector<double>& arguments, double (*ours)(double), MpfrFunction f) {
    double worst = 0;
    for (double x : arguments) {
        const double error = ulp_error(ours(x), x, f);
        EXPECT_LT(error, 1.0) << std::hexfloat << x;
        worst = std::max(worst, error);
    }
    return worst;
}
