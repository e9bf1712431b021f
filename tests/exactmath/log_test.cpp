/*
 * Measures fixed_log against MPFR's log: every error over a mixed set of arguments must stay below
 * one ulp, the worst is recorded as a test property, and special arguments must give exact bit
 * patterns.
 */
#include "fixed_math.hpp"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "float_bits.hpp"
#include "mpfr_ulps.hpp"

TEST(FixedLog, StaysWithinOneUlp) {
    std::mt19937_64 rng(6);
    std::vector<double> arguments;
    std::uniform_real_distribution<double> unit(0, 1), near_one(-1e-3, 1e-3);
    // Values of a distribution in [0, 1), where log takes probabilities.
    for (int i = 0; i < 100000; ++i) arguments.push_back(unit(rng));  // distribution values F and 1 - F
    for (int i = 0; i < 50000; ++i) arguments.push_back(1 + near_one(rng));
    for (int i = 0; i < 50000; ++i) {
        double x;
        do {
            // The shift clears the sign bit, so any positive pattern can come out; the loop
            // rejects infinities, NaNs and +0.
            x = from_bits<double>(rng() >> 1);
        } while (!std::isfinite(x) || x == 0);
        arguments.push_back(x);  // any positive double, subnormals included
    }
    arguments.insert(arguments.end(), {DBL_TRUE_MIN, DBL_MIN, DBL_MAX, 0x1.6a09e667f3bccp+0, 0x1.6a09e667f3bcdp+0,
                                       0x1.6a09e667f3bcep+0, 0.5, 2.0, std::nextafter(1.0, 0.0)});
    // worst_error itself fails the test on any argument at or above one ulp; the property only
    // reports how close the worst came.
    const double worst = worst_error(arguments, volkit::fixed_log, mpfr_log);
    RecordProperty("worst_ulp", std::to_string(worst));
}

TEST(FixedLog, SpecialValues) {
    const struct {
        double x;
        uint64_t result;
    } cases[] = {
        {1.0, 0x0000000000000000}, {0.0, 0xFFF0000000000000},   {-0.0, 0xFFF0000000000000},
        {kInf, 0x7FF0000000000000}, {-1.0, 0x7FF8000000000000}, {-kInf, 0x7FF8000000000000},
        {-kNaN, 0x7FF8000000000000},
    };
    // NaN results are checked by bits, so -kNaN must come back as the positive quiet NaN.
    for (const auto& c : cases) EXPECT_EQ(bits_of(volkit::fixed_log(c.x)), c.result) << c.x;
}
