#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "correctly_rounded.hpp"
#include "float_bits.hpp"

using volkit::exact_log;

namespace {

using ExactLog = CorrectlyRounded;

void expect_correctly_rounded(const std::vector<double>& arguments) {
    ::expect_correctly_rounded(kExactLog, arguments);
}

}  // namespace

TEST_F(ExactLog, SpecialArguments) {
    expect_stored_results(kExactLog, {
        {1.0, 0},
        {0.0, 0xFFF0000000000000},
        {-0.0, 0xFFF0000000000000},
        {kInf, 0x7FF0000000000000},
        {-kInf, 0x7FF8000000000000},
        {-1.0, 0x7FF8000000000000},
        {-DBL_TRUE_MIN, 0x7FF8000000000000},
        {kNaN, 0x7FF8000000000000},
        {from_bits<double>(0x7FF0000000000001), 0x7FF8000000000000},  // signalling
        {from_bits<double>(0xFFF8DEADBEEF0001), 0x7FF8000000000000},  // payload and sign
        {2.0, 0x3FE62E42FEFA39EF},
        {0.5, 0xBFE62E42FEFA39EF},
        {DBL_TRUE_MIN, 0xC0874385446D71C3},
        {DBL_MAX, 0x40862E42FEFA39EF},
    });
}

TEST_F(ExactLog, Boundaries) {
    // Around 1 (where ln x ~ x - 1), the edges of the table's first and last
    // intervals and of its halving, powers of two, the subnormals and the
    // smallest normal, the largest double.
    std::vector<double> arguments;
    const double centres[] = {1.0, 1 + 0x1p-8, 1 - 0x1p-9, 1.5 - 0x1p-8, 1.5, 2.0, 0.75 - 0x1p-9, 0x1p-1022, 0x1p-1074,
                              0x1p-1050, 0x1p1023, DBL_MAX, 0x1.6a09e667f3bcdp+0, 0x1p-1, 0x1p+100};
    for (double centre : centres) {
        double x = centre;
        for (int step = 0; step < 8; ++step) x = std::nextafter(x, 0.0);
        for (int step = 0; step < 17 && x < kInf; ++step, x = std::nextafter(x, kInf)) arguments.push_back(x);
    }
    // 1 ± 2^-k at every scale, and a sweep through the subnormals.
    for (int k = 1; k <= 53; ++k) {
        for (double sign : {-1.0, 1.0}) arguments.push_back(1 + sign * std::ldexp(1.0, -k) * 1.1);
    }
    for (int k = 0; k < 54; ++k) arguments.push_back(std::ldexp(1 + k / 54.0, k - 1074));
    expect_correctly_rounded(arguments);
    // The results next to 0: ln(1 + 2^-52) and ln(1 - 2^-53) (MPFR).
    EXPECT_EQ(bits_of(exact_log(1 + 0x1p-52)), 0x3CAFFFFFFFFFFFFFu);
    EXPECT_EQ(bits_of(exact_log(1 - 0x1p-53)), 0xBCA0000000000000u);
}

TEST_F(ExactLog, RandomArgumentsOverTheWholeRange) {
    mpfr_reference::LogArguments mix(20261213);
    std::vector<double> arguments(1 << 20);
    for (double& x : arguments) x = mix();
    expect_correctly_rounded(arguments);
}

TEST_F(ExactLog, HardToRoundArguments) {
    // Arguments whose exact ln x lies within about 3 10^-7 ulp of a rounding
    // midpoint (distribution values and positive doubles of every scale), and
    // next to 1, where ln x = (x - 1) - (x - 1)^2/2 + ... lies next to a
    // double or a midpoint, found by searches with MPFR: the fast path cannot
    // decide them, the accurate path must.
    const struct {
        uint64_t x, result;
    } cases[] = {
        {0x336d216d7b0a7a07, 0xc0615725f5745be8}, {0x3fa38b82eca1757a, 0xc00a1ff67a996c5f},
        {0x3fecc9c6b2b4dd51, 0xbfbb13ca724f1a5e}, {0x0beef9647e122231, 0xc08205d92954a309},
        {0x3670c4a6cd22c38b, 0xc05a53ef4034449c}, {0x5285e51b3bfc0d1b, 0x4069c5b549808c48},
        {0x3fec4c6fa755efc8, 0xbfbf77f7e70d64fa}, {0x3feeaeb5824fb7f3, 0xbfa586e6c43353dc},
        {0x3fe86ee71f270481, 0xbfd144479930d10c}, {0x3feffffffffffffe, 0xbcb0000000000001},
        {0x3ff0000000000006, 0x3cd7fffffffffffc}, {0x3ff0000000000014, 0x3cf3fffffffffff4},
    };
    std::vector<double> arguments;
    for (const auto& c : cases) {
        const double x = from_bits<double>(c.x);
        EXPECT_FALSE(volkit::exact_log_fast_path_settles(x)) << std::hexfloat << x;
        EXPECT_EQ(bits_of(exact_log(x)), c.result) << std::hexfloat << x;
        arguments.push_back(x);
    }
    expect_correctly_rounded(arguments);
    // The same inside runs of neighbours that share their table entry.
    expect_runs_correctly_rounded(kExactLog, arguments);
}

TEST_F(ExactLog, RunsOfNeighbours) {
    // Runs inside one table entry (fractions near j/128), across the joins of
    // two (fractions near (j + 1/2)/128), across 1 and 2 (the last and first
    // entry of two binades) and across the smallest normal.
    std::vector<double> centres = {1.0, 2.0, 0x1p-1022, 0.5 + 0x1p-9};
    for (int j : {1, 31, 63, 64, 100, 127}) {
        centres.push_back(1.0 + j / 128.0);
        centres.push_back(0.5 * (1.0 + (j + 0.5) / 128.0));
        centres.push_back(std::ldexp(1.0 + j / 128.0, -40));
    }
    expect_runs_correctly_rounded(kExactLog, centres);
}
