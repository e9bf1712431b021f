// Bit patterns of floating-point values, for tests that compare results bit
// for bit, and the special values they feed in.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

inline uint64_t bits_of(double value) {
    uint64_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

inline uint32_t bits_of(float value) {
    uint32_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

// The unsigned integer as wide as T.
template <class T>
using Bits = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;

template <class T>
T from_bits(Bits<T> b) {
    T value;
    std::memcpy(&value, &b, sizeof value);
    return value;
}

inline float float_from_bits(uint32_t b) { return from_bits<float>(b); }

// Equal bit for bit; any NaN matches any NaN (IEEE leaves payloads open).
template <class T>
bool same_value(T a, T b) {
    return (std::isnan(a) && std::isnan(b)) || bits_of(a) == bits_of(b);
}
