// Bit patterns of floating-point values, for tests that compare results bit
// for bit, and the special values they feed in.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "bit_cast.hpp"

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The toolkit's own bit casts (foundation/bit_cast.hpp).
using volkit::Bits;
using volkit::bits_of;
using volkit::from_bits;

inline float float_from_bits(uint32_t b) { return from_bits<float>(b); }

// The toolkit's one NaN (0x7FF8000000000000, single 0x7FC00000).
template <class T>
constexpr Bits<T> kQuietNaNBits = sizeof(T) == 8 ? Bits<T>(0x7FF8000000000000ull) : Bits<T>(0x7FC00000u);

// `actual` equals `expected` bit for bit, and is the toolkit's quiet NaN
// where `expected` is any NaN: references compute their NaNs by plain
// arithmetic, whose patterns depend on operand order, and the toolkit's
// NaN rule replaces them by that one pattern.
template <class T>
bool same_value(T actual, T expected) {
    return bits_of(actual) == (std::isnan(expected) ? kQuietNaNBits<T> : bits_of(expected));
}
