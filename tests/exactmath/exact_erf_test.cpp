#include "exact_erf.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "float_bits.hpp"
#include "mpfr_reference.hpp"

using volkit::exact_erf;

namespace {

class ExactErf : public testing::Test {
protected:
    void SetUp() override { mpfr_reference::use_double_range(); }
};

// The result of every path: the scalar function, the accurate path alone and
// the block on every instruction set.
void expect_correctly_rounded(const std::vector<double>& arguments) {
    std::vector<double> block(arguments.size());
    std::vector<std::vector<double>> per_level;
    for (volkit::SimdLevel level : volkit::supported_simd_levels()) {
        volkit::exact_erf_block(level, arguments.data(), block.data(), static_cast<int32_t>(block.size()));
        per_level.push_back(block);
    }
    for (size_t i = 0; i < arguments.size(); ++i) {
        const double x = arguments[i];
        const uint64_t want = bits_of(mpfr_reference::rounded(mpfr_erf, x));
        ASSERT_EQ(bits_of(exact_erf(x)), want) << "x=" << std::hexfloat << x;
        for (const auto& results : per_level) ASSERT_EQ(bits_of(results[i]), want) << "block, x=" << std::hexfloat << x;
        if (i % 64 == 0 || !volkit::exact_erf_fast_path_settles(x)) {
            ASSERT_EQ(bits_of(volkit::exact_erf_accurate(x)), want) << "accurate path, x=" << std::hexfloat << x;
        }
    }
}

}  // namespace

TEST_F(ExactErf, SpecialArguments) {
    const struct {
        double x;
        uint64_t result;
    } cases[] = {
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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bits_of(exact_erf(c.x)), c.result) << std::hexfloat << c.x;
        EXPECT_EQ(bits_of(volkit::exact_erf_accurate(c.x)), c.result) << std::hexfloat << c.x;
    }
    std::vector<double> arguments;
    for (const auto& c : cases) arguments.push_back(c.x);
    expect_correctly_rounded(arguments);
}

TEST_F(ExactErf, Boundaries) {
    // Around the last argument below 1 (erf rounds to 1 from
    // 0x1.7afb48dc96627p+2 on), the joins of the polynomial pieces
    // (multiples of 1/16), the edge of the fast path (2^-900), the smallest
    // normal and the largest subnormal results, the subnormal arguments.
    std::vector<double> arguments;
    std::vector<double> centres = {0x1.7afb48dc96627p+2, 0x1p-900, 0x1.c5bf891b4ef6ap-1023, 0x1p-1022, 0x1p-1060,
                                   0x1p-1074, 0x1p-27, 0x1p-4};
    for (int k = 1; k <= 95; ++k) centres.push_back(k / 16.0);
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
