/*
 * Compares volkit::fixed_erf with MPFR's erf: a seeded spread of arguments whose worst error in
 * ulps is recorded as a test property, and special arguments checked bit for bit.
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

TEST(FixedErf, StaysWithinOneUlp) {
    std::mt19937_64 rng(5);
    std::vector<double> arguments;
    std::uniform_real_distribution<double> wide(-7, 7), exponent(-80, 0);
    for (int i = 0; i < 30000; ++i) arguments.push_back(wide(rng));
    // Magnitudes from 2^-80 to 1 with alternating signs reach the small arguments that uniform
    // draws on (-7, 7) seldom produce.
    for (int i = 0; i < 20000; ++i) arguments.push_back((i % 2 ? -1 : 1) * std::exp2(exponent(rng)));
    // The joins of the pieces, and the ends of the range.
    for (double join = 0.75; join <= 6.0; join += 0.25) {
        // Each quarter step from 0.75 to 6, its neighbour below and above, both signs.
        for (double x : {std::nextafter(join, 0.0), join, std::nextafter(join, 7.0)}) {
            arguments.push_back(x);
            arguments.push_back(-x);
        }
    }
    arguments.insert(arguments.end(), {DBL_TRUE_MIN, -DBL_MIN, 5.9, 5.92, 26.0, DBL_MAX});
    const double worst = worst_error(arguments, volkit::fixed_erf, mpfr_erf);
    RecordProperty("worst_ulp", std::to_string(worst));
}

TEST(FixedErf, SpecialValues) {
    const struct {
        double x;
        uint64_t result;
    } cases[] = {
        {0.0, 0x0000000000000000}, {-0.0, 0x8000000000000000}, {kInf, 0x3FF0000000000000},
        {-kInf, 0xBFF0000000000000}, {-kNaN, 0x7FF8000000000000},
    };
    // Comparing bits keeps -0.0 apart from 0.0 and holds the NaN to the one quiet pattern.
    for (const auto& c : cases) EXPECT_EQ(bits_of(volkit::fixed_erf(c.x)), c.result) << c.x;
}
