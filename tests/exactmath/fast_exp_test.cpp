// fast_exp against a plain scalar version of the same steps. Built twice:
// optimised, and at -O0, so every lane width gives the reference's bits at
// both ends of the optimisation range.
#include "fast_exp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "exactness.hpp"
#include "fast_exp_reference.hpp"

using namespace volkit;

namespace {

constexpr float kInfF = std::numeric_limits<float>::infinity();

}  // namespace

TEST(FastExp, WorkedBitPatternsAndRangeEnds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x;
        uint32_t expected;
    } cases[] = {
        {0.0f, 0x3F803884},
        {-0.0f, 0x3F803884},
        {1.0f, 0x402DF1B7},
        {-0.5f, 0x3F1B073E},
        {-1.0f, 0x3EBC89D2},
        {-10.0f, 0x383EA1BF},
        // Last floats with n = -126 and n = 127, then the first ones beyond,
        // which the guard sends to 0 and +inf.
        {float_from_bits(0xC2AEAC50), bits_of(reference_fast_exp(float_from_bits(0xC2AEAC50)))},
        {float_from_bits(0xC2AEAC51), 0x00000000},
        {float_from_bits(0x42B17217), bits_of(reference_fast_exp(float_from_bits(0x42B17217)))},
        {float_from_bits(0x42B17218), 0x7F800000},
        {-1.0e30f, 0x00000000},
        {1.0e30f, 0x7F800000},
        {-kInfF, 0x00000000},
        {kInfF, 0x7F800000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x);
        EXPECT_EQ(bits_of(fast_exp(c.x)), c.expected);
        EXPECT_EQ(bits_of(reference_fast_exp(c.x)), c.expected);
    }
    EXPECT_EQ(bits_of(fast_exp(float_from_bits(0xC2AEAC50))) >> 23, 1u);    // biased exponent 127 - 126
    EXPECT_EQ(bits_of(fast_exp(float_from_bits(0x42B17217))) >> 23, 254u);  // 127 + 127
    EXPECT_TRUE(std::isnan(fast_exp(nan)));
    EXPECT_TRUE(std::isnan(fast_exp(-nan)));
}

TEST(FastExp, EveryLaneWidthMatchesTheReferenceAcrossTheFloats) {
    // A stride through all 2^32 patterns (NaNs, infinities, subnormals and
    // the valid range included), one lane and sixteen lanes at a time.
    constexpr uint32_t kStride = 1021;
    constexpr int kW = 16;
    Lanes<kW>::Floats lanes{}, results;
    int filled = 0;
    uint32_t pending[kW];
    for (uint64_t pattern = 0; pattern <= 0xFFFFFFFFu; pattern += kStride) {
        const float x = float_from_bits(static_cast<uint32_t>(pattern));
        const float expected = reference_fast_exp(x);
        ASSERT_EQ(bits_of(fast_exp(x)), bits_of(expected)) << std::hex << pattern;  // NaN patterns too
        pending[filled] = static_cast<uint32_t>(pattern);
        lanes[filled++] = x;
        if (filled == kW) {
            fast_exp_lanes<kW>(lanes, results);
            for (int j = 0; j < kW; ++j) {
                ASSERT_EQ(bits_of(results[j]), bits_of(reference_fast_exp(float_from_bits(pending[j]))))
                    << std::hex << pending[j];
            }
            filled = 0;
        }
    }
}

TEST(FastExp, StaysWithinItsErrorBoundInTheValidRange) {
    const float lo = float_from_bits(0xC2AEAC50), hi = float_from_bits(0x42B17217);
    for (float x = lo; x <= hi; x += 0.0137f) {
        const double relative = static_cast<double>(fast_exp(x)) / std::exp(static_cast<double>(x)) - 1.0;
        ASSERT_LT(std::fabs(relative), 0.0018) << x;
    }
}
