// Lane tests of vectorised kernels ("does any lane need the slow path?") on
// vectors of integer lanes (foundation/lanes.hpp), by integer arithmetic
// that stays in vector registers: on GCC/Clang vectors a loop over the lanes,
// or a comparison's mask used as data, is split into scalar code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "lanes.hpp"

namespace volkit {

#ifdef VOLKIT_GNU_EXTENSIONS

template <class Lane, size_t Bytes>
struct LaneOr {
    typedef Lane Vector __attribute__((vector_size(Bytes)));
    typedef Lane Half __attribute__((vector_size(Bytes / 2)));
    static VOLKIT_ALWAYS_INLINE Lane of(const Vector& lanes) {
        Half low, high;
        std::memcpy(&low, &lanes, sizeof low);
        std::memcpy(&high, reinterpret_cast<const char*>(&lanes) + sizeof low, sizeof high);
        return LaneOr<Lane, Bytes / 2>::of(low | high);
    }
};

template <class Lane>
struct LaneOr<Lane, 2 * sizeof(Lane)> {
    typedef Lane Vector __attribute__((vector_size(2 * sizeof(Lane))));
    static VOLKIT_ALWAYS_INLINE Lane of(const Vector& lanes) { return lanes[0] | lanes[1]; }
};

// Vector is a vector type of integer lanes, two or more of them.
template <class Vector>
VOLKIT_ALWAYS_INLINE auto or_of_lanes(const Vector& lanes) {
    typedef typename std::remove_cv<typename std::remove_reference<decltype(lanes[0])>::type>::type Lane;
    return LaneOr<Lane, sizeof(Vector)>::of(lanes);
}

#else

template <class T, int W>
VOLKIT_ALWAYS_INLINE T or_of_lanes(const LaneVector<T, W>& lanes) {
    T all = 0;
    for (int i = 0; i < W; ++i) all |= lanes[i];
    return all;
}

#endif

// Sets the top bit of each lane of marks exactly where the word of w is
// outside lo..hi, for bounds below 2^63 (the differences are taken modulo
// 2^64, so one of them has its top bit set exactly when w is outside).
// Lanes go by reference: a vector return value would have a different
// calling convention on each instruction set.
template <class Words>
VOLKIT_ALWAYS_INLINE void mark_outside(const Words& w, uint64_t lo, uint64_t hi, Words& marks) {
    marks = (w - lo) | (hi - w);
}

}  // namespace volkit
