#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <vector>

#include "correctly_rounded.hpp"
#include "float_bits.hpp"

using volkit::exact_exp;

namespace {

using ExactExp = CorrectlyRounded;

void expect_correctly_rounded(const std::vector<double>& arguments) {
    ::expect_correctly_rounded(kExactExp, arguments);
}

}  // namespace

TEST_F(ExactExp, SpecialArguments) {
    expect_stored_results(kExactExp, {
        {0.0, 0x3FF0000000000000},
        {-0.0, 0x3FF0000000000000},
        {kInf, 0x7FF0000000000000},
        {-kInf, 0},
        {kNaN, 0x7FF8000000000000},
        {-kNaN, 0x7FF8000000000000},
        {from_bits<double>(0x7FF0000000000001), 0x7FF8000000000000},  // signalling
        {from_bits<double>(0xFFF8DEADBEEF0001), 0x7FF8000000000000},  // payload and sign
        {DBL_MAX, 0x7FF0000000000000},
        {-DBL_MAX, 0},
        {1.0, 0x4005BF0A8B145769},
        {-1.0, 0x3FD78B56362CEF38},
    });
}

TEST_F(ExactExp, Boundaries) {
    // Around the overflow threshold ln(DBL_MAX (1 + 2^-54)), the smallest
    // normal result, the subnormals and the last argument that gives the
    // smallest subnormal; tiny arguments whose e^x rounds to 1, 1 - 2^-53 or
    // 1 + 2^-52; the edges of the fast path.
    std::vector<double> arguments;
    const double centres[] = {0x1.62e42fefa39efp+9, -0x1.6232bdd7abcd2p+9, -0x1.74385446d71c3p+9,
                              -0x1.74910d52d3051p+9, -708.0, 709.7, 0x1p-53, -0x1p-54, 0x1p-52, -0x1p-53,
                              0x1p-60, -0x1p-60, DBL_MIN, -DBL_TRUE_MIN};
    for (double centre : centres) {
        double x = centre;
        for (int step = 0; step < 8; ++step) x = std::nextafter(x, -kInf);
        for (int step = 0; step < 17; ++step, x = std::nextafter(x, kInf)) arguments.push_back(x);
    }
    // A sweep through the subnormal results.
    for (double x = -745.2; x < -708.0; x += 0.0731) arguments.push_back(x);
    expect_correctly_rounded(arguments);
    // The last finite result, the last subnormal, the last normal (MPFR).
    EXPECT_EQ(bits_of(exact_exp(0x1.62e42fefa39efp+9)), 0x7FEFFFFFFFFFFF2Au);
    EXPECT_EQ(bits_of(exact_exp(std::nextafter(0x1.62e42fefa39efp+9, kInf))), bits_of(kInf));
    EXPECT_EQ(bits_of(exact_exp(-0x1.74910d52d3051p+9)), 1u);
    EXPECT_EQ(bits_of(exact_exp(std::nextafter(-0x1.74910d52d3051p+9, -kInf))), 0u);
    EXPECT_EQ(bits_of(exact_exp(-0x1.6232bdd7abcd2p+9)), 0x001000000000007Cu);
    EXPECT_EQ(bits_of(exact_exp(std::nextafter(-0x1.6232bdd7abcd2p+9, -kInf))), 0x000FFFFFFFFFFE7Cu);
    EXPECT_EQ(bits_of(exact_exp(-0x1p-54)), bits_of(1.0));
    EXPECT_EQ(bits_of(exact_exp(-0x1p-53)), bits_of(1 - 0x1p-53));
}

TEST_F(ExactExp, RandomArgumentsOverTheWholeRange) {
    mpfr_reference::ExpArguments mix(20261212);
    std::vector<double> arguments(1 << 21);
    for (double& x : arguments) x = mix();
    expect_correctly_rounded(arguments);
}

TEST_F(ExactExp, HardToRoundArguments) {
    // Arguments whose exact e^x lies within about 10^-5 ulp of a rounding
    // midpoint, found by a search with MPFR (tests/exactmath/exact_check.cpp):
    // the fast path cannot decide them, the accurate path must.
    const struct {
        uint64_t x, result;
    } cases[] = {
        {0xc075c57c8934e1f1, 0x2085d14d3180f2b3}, {0xc07fbd2c5a7d1db8, 0x12249e1904a9310c},
        {0xc02316c11a38b718, 0x3f12c4de02f65aab}, {0x4083e936f2cefd30, 0x796294d56e6a37dd},
        {0xc0704705fa5dade8, 0x28733d54849b632b}, {0xc0021b728c15e6c0, 0x3fba9f7cb175f44b},
        {0xc075f65232e6b512, 0x20407f1301ce73ef}, {0x406e2c25931c0668, 0x55b2dbbde0265d51},
        {0xbe80410b50e31ed0, 0x3fefffffbefbd2ff},
    };
    std::vector<double> arguments;
    for (const auto& c : cases) {
        const double x = from_bits<double>(c.x);
        EXPECT_FALSE(volkit::exact_exp_fast_path_settles(x)) << std::hexfloat << x;
        EXPECT_EQ(bits_of(exact_exp(x)), c.result) << std::hexfloat << x;
        arguments.push_back(x);
    }
    expect_correctly_rounded(arguments);
}
