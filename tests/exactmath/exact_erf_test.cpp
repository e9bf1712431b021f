#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "correctly_rounded.hpp"
#include "float_bits.hpp"

using volkit::exact_erf;

namespace {

using ExactErf = CorrectlyRounded;

void expect_correctly_rounded(const std::vector<double>& arguments) {
    ::expect_correctly_rounded(kExactErf, arguments);
}

}  // namespace

TEST_F(ExactErf, SpecialArguments) {
    expect_stored_results(kExactErf, {
        {0.0, 0},
        {-0.0, 0x8000000000000000},
        {kInf, 0x3FF0000000000000},
        {-kInf, 0xBFF0000000000000},
        {kNaN, 0x7FF8000000000000},
        {-kNaN, 0x7FF8000000000000},
        {from_bits<double>(0x7FF0000000000001), 0x7FF8000000000000},  // signalling
        {from_bits<double>(0xFFF8DEADBEEF0001), 0x7FF8000000000000},  // payload and sign
        {DBL_MAX, 0x3FF0000000000000},
        {-DBL_MAX, 0xBFF0000000000000},
        {DBL_TRUE_MIN, 1},
        {-DBL_TRUE_MIN, 0x8000000000000001},
        {1.0, 0x3FEAF767A741088B},
        {-0.5, 0xBFE0A7EF5C18EDD2},
    });
}

TEST_F(ExactErf, Boundaries) {
    // Around the last argument below 1 (erf rounds to 1 from
    // 0x1.7afb48dc96627p+2 on), the centres (multiples of 1/16) and joins of
    // the polynomial pieces, the edge of the fast path (2^-900), the smallest
    // normal and the largest subnormal results, the subnormal arguments.
    std::vector<double> arguments;
    std::vector<double> centres = {0x1.7afb48dc96627p+2, 0x1p-900, 0x1.c5bf891b4ef6ap-1023, 0x1p-1022, 0x1p-1060,
                                   0x1p-1074, 0x1p-27, 0x1p-4};
    for (int k = 1; k <= 190; ++k) centres.push_back(k / 32.0);
    for (double centre : centres) {
        for (double sign : {-1.0, 1.0}) {
            double x = sign * centre;
            for (int step = 0; step < 8; ++step) x = std::nextafter(x, 0.0);
            for (int step = 0; step < 17; ++step, x = std::nextafter(x, sign * kInf)) arguments.push_back(x);
        }
    }
    for (int k = 0; k < 54; ++k) arguments.push_back(std::ldexp(1 + k / 54.0, k - 1074));
    expect_correctly_rounded(arguments);
    EXPECT_EQ(bits_of(exact_erf(0x1.7afb48dc96627p+2)), 0x3FF0000000000000u);
    EXPECT_EQ(bits_of(exact_erf(0x1.7afb48dc96626p+2)), 0x3FEFFFFFFFFFFFFFu);
}

TEST_F(ExactErf, RandomArgumentsOverTheWholeRange) {
    mpfr_reference::ErfArguments mix(20261214);
    std::vector<double> arguments(1 << 20);
    for (double& x : arguments) x = mix();
    expect_correctly_rounded(arguments);
}

TEST_F(ExactErf, HardToRoundArguments) {
    // Arguments whose exact erf(x) lies within about 10^-5 ulp of a rounding
    // midpoint, found by the long run (scripts/exact_check.sh erf): the fast
    // path cannot decide them, the accurate path must.
    const struct {
        uint64_t x, result;
    } cases[] = {
        {0xc013995011e48175, 0xbfefffffffff6b24}, {0x4016085863c82f18, 0x3fefffffffffffc3},
        {0x3fd7dfb38541eb00, 0x3fd9bd5d28617357}, {0x3fae393da12ae900, 0x3fb108349d62cef0},
        {0xb00589752b679bf6, 0xb0084d4553273cf7}, {0x40114aeda1580db8, 0x3fefffffff7a5d78},
        {0x3fd83fdfe66f34a0, 0x3fda1b944e6e6bd1}, {0x400d6c6b7ae60e64, 0x3fefffff95ce5869},
        {0x4005d477ab01d3a0, 0x3fefff1142db500a}, {0x3f8c912804ad2cc0, 0x3f901dbd31b3c7f3},
    };
    std::vector<double> arguments;
    for (const auto& c : cases) {
        const double x = from_bits<double>(c.x);
        EXPECT_FALSE(volkit::exact_erf_fast_path_settles(x)) << std::hexfloat << x;
        EXPECT_EQ(bits_of(exact_erf(x)), c.result) << std::hexfloat << x;
        arguments.push_back(x);
    }
    expect_correctly_rounded(arguments);
    // The same inside runs of neighbours that share their polynomial piece.
    expect_runs_correctly_rounded(kExactErf, arguments);
}

TEST_F(ExactErf, RunsOfNeighbours) {
    // Runs around centres of the polynomial pieces (k/16: one piece each),
    // around their joins ((k + 1/2)/16: two pieces each) and across the
    // argument from which erf rounds to 1, of both signs.
    std::vector<double> centres = {0x1.7afb48dc96627p+2, -0x1.7afb48dc96627p+2};
    for (int k : {0, 1, 7, 16, 35, 64, 94}) {
        for (double sign : {-1.0, 1.0}) {
            centres.push_back(sign * k / 16.0);
            centres.push_back(sign * (k + 0.5) / 16.0);
        }
    }
    expect_runs_correctly_rounded(kExactErf, centres);
}
