/*
 * Checks two double functions from the library, an error function and a natural logarithm, against
 * MPFR evaluated at 128 bits. The sampling tests hand many arguments to worst_error, which runs
 * each one through ulp_error. Any argument that is off by a full ulp or more fails on its own, and
 * the largest error is recorded as a test property. A separate table pins the exact bit patterns
 * returned for zeros, infinities, NaN and other special inputs.
 */
#include "fixed_math.hpp"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "float_bits.hpp"

namespace {

using MpfrFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// |computed - exact| in ulps of the exact value's binade, with the exact
// value from MPFR at 128 bits.
double ulp_error(double computed, double x, MpfrFunction f) {
    mpfr_t exact, diff;
    mpfr_inits2(128, exact, diff, static_cast<mpfr_ptr>(nullptr));
    // A double is exactly representable at 128 bits, so the argument enters MPFR without rounding,
    // and f then overwrites it in place with the reference value.
    mpfr_set_d(exact, x, MPFR_RNDN);
    f(exact, exact, MPFR_RNDN);
    mpfr_sub_d(diff, exact, computed, MPFR_RNDN);
    mpfr_abs(diff, diff, MPFR_RNDN);
    // ulp of a double in [2^(E-1), 2^E) is 2^(E-53), no smaller than 2^-1074.
    const long exponent = std::max<long>(mpfr_get_exp(exact) - 53, -1074);
    mpfr_mul_2si(diff, diff, -exponent, MPFR_RNDN);
    // Rounding upward means the reported error is never smaller than the true one, so a borderline
    // result cannot slip under the one-ulp limit.
    const double error = mpfr_get_d(diff, MPFR_RNDU);
    mpfr_clears(exact, diff, static_cast<mpfr_ptr>(nullptr));
    return error;
}

double worst_error(const std::vector<double>& arguments, double (*ours)(double), MpfrFunction f) {
    double worst = 0;
    for (double x : arguments) {
        const double error = ulp_error(ours(x), x, f);
        // Hexfloat prints a failing argument exactly, so it can be pasted back into a test.
        EXPECT_LT(error, 1.0) << std::hexfloat << x;
        worst = std::max(worst, error);
    }
    return worst;
}

}  // namespace

TEST(FixedMath, ErfStaysWithinOneUlp) {
    // The fixed seed makes every run draw the same arguments, so a failure reproduces.
    std::mt19937_64 rng(5);
    std::vector<double> arguments;
    std::uniform_real_distribution<double> wide(-7, 7), exponent(-80, 0);
    for (int i = 0; i < 30000; ++i) arguments.push_back(wide(rng));
    // Magnitudes from 2^-80 up to 1, with alternating signs, cover tiny arguments that the uniform
    // draw almost never reaches.
    for (int i = 0; i < 20000; ++i) arguments.push_back((i % 2 ? -1 : 1) * std::exp2(exponent(rng)));
    // The joins of the pieces, and the ends of the range.
    for (double join = 0.75; join <= 6.0; join += 0.25) {
        for (double x : {std::nextafter(join, 0.0), join, std::nextafter(join, 7.0)}) {
            arguments.push_back(x);
            arguments.push_back(-x);
        }
    }
    arguments.insert(arguments.end(), {DBL_TRUE_MIN, -DBL_MIN, 5.9, 5.92, 26.0, DBL_MAX});
    const double worst = worst_error(arguments, volkit::fixed_erf, mpfr_erf);
    RecordProperty("worst_ulp", std::to_string(worst));
}

TEST(FixedMath, LogStaysWithinOneUlp) {
    std::mt19937_64 rng(6);
    std::vector<double> arguments;
    std::uniform_real_distribution<double> unit(0, 1), near_one(-1e-3, 1e-3);
    for (int i = 0; i < 100000; ++i) arguments.push_back(unit(rng));  // distribution values F and 1 - F
    for (int i = 0; i < 50000; ++i) arguments.push_back(1 + near_one(rng));
    for (int i = 0; i < 50000; ++i) {
        double x;
        do {
            // Shifting out the top bit clears the sign bit, so every draw is a non-negative bit
            // pattern; the loop then drops infinities, NaNs and zero.
            x = from_bits<double>(rng() >> 1);
        } while (!std::isfinite(x) || x == 0);
        arguments.push_back(x);  // any positive double, subnormals included
    }
    arguments.insert(arguments.end(), {DBL_TRUE_MIN, DBL_MIN, DBL_MAX, 0x1.6a09e667f3bccp+0, 0x1.6a09e667f3bcdp+0,
                                       0x1.6a09e667f3bcep+0, 0.5, 2.0, std::nextafter(1.0, 0.0)});
    const double worst = worst_error(arguments, volkit::fixed_log, mpfr_log);
    RecordProperty("worst_ulp", std::to_string(worst));
}

TEST(FixedMath, SpecialValues) {
    const struct {
        double (*f)(double);
        double x;
        uint64_t result;
    } cases[] = {
        {volkit::fixed_erf, 0.0, 0x0000000000000000},  {volkit::fixed_erf, -0.0, 0x8000000000000000},
        {volkit::fixed_erf, kInf, 0x3FF0000000000000}, {volkit::fixed_erf, -kInf, 0xBFF0000000000000},
        {volkit::fixed_erf, -kNaN, 0x7FF8000000000000}, {volkit::fixed_log, 1.0, 0x0000000000000000},
        {volkit::fixed_log, 0.0, 0xFFF0000000000000},  {volkit::fixed_log, -0.0, 0xFFF0000000000000},
        {volkit::fixed_log, kInf, 0x7FF0000000000000}, {volkit::fixed_log, -1.0, 0x7FF8000000000000},
        {volkit::fixed_log, -kInf, 0x7FF8000000000000}, {volkit::fixed_log, -kNaN, 0x7FF8000000000000},
    };
    // Bits are compared rather than values, so the sign of a zero result and the exact NaN pattern
    // must also match.
    for (const auto& c : cases) EXPECT_EQ(bits_of(c.f(c.x)), c.result) << c.x;
}
