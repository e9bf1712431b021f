#include "exact_log.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "float_bits.hpp"
#include "mpfr_reference.hpp"

using volkit::exact_log;

namespace {

class ExactLog : public testing::Test {
protected:
    void SetUp() override { mpfr_reference::use_double_range(); }
};

// The result of every path: the scalar function, the accurate path alone and
// the block on every instruction set.
void expect_correctly_rounded(const std::vector<double>& arguments) {
    std::vector<double> block(arguments.size());
    std::vector<std::vector<double>> per_level;
    for (volkit::SimdLevel level : volkit::supported_simd_levels()) {
        volkit::exact_log_block(level, arguments.data(), block.data(), static_cast<int32_t>(block.size()));
        per_level.push_back(block);
    }
    for (size_t i = 0; i < arguments.size(); ++i) {
        const double x = arguments[i];
        const uint64_t want = bits_of(mpfr_reference::rounded(mpfr_log, x));
        ASSERT_EQ(bits_of(exact_log(x)), want) << "x=" << std::hexfloat << x;
        for (const auto& results : per_level) ASSERT_EQ(bits_of(results[i]), want) << "block, x=" << std::hexfloat << x;
        if (i % 64 == 0 || !volkit::exact_log_fast_path_settles(x)) {
            ASSERT_EQ(bits_of(volkit::exact_log_accurate(x)), want) << "accurate path, x=" << std::hexfloat << x;
        }
    }
}

}  // namespace

TEST_F(ExactLog, SpecialArguments) {
    const struct {
        double x;
        uint64_t result;
    } cases[] = {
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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bits_of(exact_log(c.x)), c.result) << std::hexfloat << c.x;
        EXPECT_EQ(bits_of(volkit::exact_log_accurate(c.x)), c.result) << std::hexfloat << c.x;
    }
    std::vector<double> arguments;
    for (const auto& c : cases) arguments.push_back(c.x);
    expect_correctly_rounded(arguments);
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
