// The bit pattern of a floating-point value and back, through memcpy: the
// kernels that take numbers apart by their bits, and the tests that compare
// results bit for bit, use these two.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace volkit {

// The unsigned integer as wide as T (float or double).
template <class T>
using Bits = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;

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

template <class T>
T from_bits(Bits<T> b) {
    T value;
    std::memcpy(&value, &b, sizeof value);
    return value;
}

}  // namespace volkit
