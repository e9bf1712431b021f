// Data for the NaN-fill tests: special values kept as they are, NaNs of
// every kind, and random data holding both with the result expected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "float_bits.hpp"

// Values that must pass unchanged, and NaN of every kind that must be replaced.
template <class T>
struct Specials;

template <>
struct Specials<double> {
    static std::vector<uint64_t> kept() {
        return {0x0000000000000000, 0x8000000000000000,   // +0, -0
                0x7ff0000000000000, 0xfff0000000000000,   // +inf, -inf
                0x0000000000000001, 0x7fefffffffffffff,   // smallest subnormal, largest finite
                0x3ff0000000000000, 0xbff8000000000000};  // 1, -1.5
    }
    static std::vector<uint64_t> nans() {
        return {0x7ff8000000000000, 0xfff8000000000000,   // quiet, negative quiet
                0x7ff0000000000001, 0xfff0000000000001,   // signalling
                0x7ffdeadbeef00000, 0xfff4000000000000};  // payloads
    }
    static uint64_t nan_fill() { return 0xfff80000cafe0001; }
};

template <>
struct Specials<float> {
    static std::vector<uint32_t> kept() {
        return {0x00000000, 0x80000000, 0x7f800000, 0xff800000, 0x00000001, 0x7f7fffff, 0x3f800000, 0xbfc00000};
    }
    static std::vector<uint32_t> nans() {
        return {0x7fc00000, 0xffc00000, 0x7f800001, 0xff800001, 0x7fdead00, 0xffa00000};
    }
    static uint32_t nan_fill() { return 0xffc0beef; }
};

// Data with about 1 % NaN of assorted kinds among the special values and
// random numbers, and the expected result for the given fill.
template <class T>
void make_case(size_t count, uint64_t seed, Bits<T> fill, std::vector<T>& data, std::vector<Bits<T>>& expected) {
    std::mt19937_64 rng(seed);
    const auto kept = Specials<T>::kept();
    const auto nans = Specials<T>::nans();
    data.resize(count);
    expected.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint64_t r = rng();
        Bits<T> b;
        if (r % 100 == 0) {
            b = nans[(r >> 8) % nans.size()];
            expected[i] = fill;
        } else {
            b = r % 7 == 0 ? kept[(r >> 8) % kept.size()] : bits_of(static_cast<T>(r >> 20));
            expected[i] = b;
        }
        data[i] = from_bits<T>(b);
    }
}
