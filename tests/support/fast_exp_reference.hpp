// fast_exp one step at a time, for the tests of fast_exp and of the
// approximate evaluation built on it.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "float_bits.hpp"

// volatile keeps each rounding separate. Constants from their bit patterns.
inline float reference_fast_exp(float x) {
    const float l2e = float_from_bits(0x3FB8AA3B), c2 = float_from_bits(0x3EACA418);
    const float c1 = float_from_bits(0x3F285ADA), c0 = float_from_bits(0x3F803884);
    volatile float t = x * l2e;
    float fl = t;
    if (std::fabs(t) < 8388608.0f) {
        volatile float k = static_cast<float>(static_cast<int32_t>(t));
        if (k > t) k = k - 1.0f;
        fl = k;
    }
    volatile float f = t - fl;
    volatile float c2f = c2 * f;
    volatile float sum1 = c2f + c1;
    volatile float product = sum1 * f;
    volatile float p = product + c0;
    if (fl < -126.0f) return 0.0f;
    if (fl > 127.0f) return std::numeric_limits<float>::infinity();
    const int32_t n = std::isnan(fl) ? 0 : static_cast<int32_t>(fl);
    return float_from_bits(bits_of(static_cast<float>(p)) + (static_cast<uint32_t>(n) << 23));
}
