// LaneVector<T, W>: W values of type T side by side. Every arithmetic,
// bitwise and comparison operator works on each lane on its own (an IEEE
// operation rounded per lane for floating types; a comparison gives a lane of
// all ones or zero, of a signed integer as wide as T), with a scalar operand
// standing for all lanes. Besides the operators:
//
//   convert_lanes<To>(v)      each lane converted as by static_cast
//   reinterpret_lanes<To>(v)  the same bytes as another vector of equal size
//   select_lanes(m, a, b)     per lane, a where the mask m is set, else b
//                             (a or b may be a scalar)
//
// With GNU extensions these are the compiler's vector types, which it keeps
// in registers of the width of the function's instruction set; elsewhere
// they are arrays with the same operations written out, which give the same
// bits. Kernels therefore write each lane function once and get the same
// results at every width, on every instruction set and compiler.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "simd.hpp"

namespace volkit {

#ifdef VOLKIT_GNU_EXTENSIONS

template <class T, int W>
struct LaneVectorOf {
    typedef T type __attribute__((vector_size(sizeof(T) * W)));
};

template <class T, int W>
using LaneVector = typename LaneVectorOf<T, W>::type;

// The helpers below return vectors by value, whose calling convention
// depends on the instruction set; being always inlined, they never use it.
// GCC warns at every call in a file, so the warning is off wherever this
// header is used (kernels pass vectors to their own functions by reference).
#pragma GCC diagnostic ignored "-Wpsabi"

template <class To, class From>
VOLKIT_ALWAYS_INLINE To convert_lanes(const From& v) {
    return __builtin_convertvector(v, To);
}

template <class To, class From>
VOLKIT_ALWAYS_INLINE To reinterpret_lanes(const From& v) {
    static_assert(sizeof(To) == sizeof(From), "reinterpret_lanes keeps the size");
    return (To)v;
}

template <class Mask, class A, class B>
VOLKIT_ALWAYS_INLINE auto select_lanes(const Mask& mask, const A& a, const B& b) -> decltype(mask ? a : b) {
    return mask ? a : b;
}

#else

template <class T, int W>
struct LaneVector;

// The signed integer lanes of a comparison of T lanes.
template <class T, int W>
using LaneMask = LaneVector<std::conditional_t<sizeof(T) == 8, int64_t, int32_t>, W>;

template <class T, int W>
struct LaneVector {
    typedef T Lane;
    T lane[W];

    T& operator[](int i) { return lane[i]; }
    const T& operator[](int i) const { return lane[i]; }

#define VOLKIT_LANE_OPERATOR(op)                                                        \
    friend LaneVector operator op(const LaneVector& a, const LaneVector& b) {           \
        LaneVector r;                                                                   \
        for (int i = 0; i < W; ++i) r.lane[i] = static_cast<T>(a.lane[i] op b.lane[i]); \
        return r;                                                                       \
    }                                                                                   \
    friend LaneVector operator op(const LaneVector& a, T b) {                           \
        LaneVector r;                                                                   \
        for (int i = 0; i < W; ++i) r.lane[i] = static_cast<T>(a.lane[i] op b);         \
        return r;                                                                       \
    }                                                                                   \
    friend LaneVector operator op(T a, const LaneVector& b) {                           \
        LaneVector r;                                                                   \
        for (int i = 0; i < W; ++i) r.lane[i] = static_cast<T>(a op b.lane[i]);         \
        return r;                                                                       \
    }                                                                                   \
    LaneVector& operator op##=(const LaneVector& b) { return *this = *this op b; }
    VOLKIT_LANE_OPERATOR(+)
    VOLKIT_LANE_OPERATOR(-)
    VOLKIT_LANE_OPERATOR(*)
    VOLKIT_LANE_OPERATOR(/)
    VOLKIT_LANE_OPERATOR(&)
    VOLKIT_LANE_OPERATOR(|)
    VOLKIT_LANE_OPERATOR(^)
#undef VOLKIT_LANE_OPERATOR

    friend LaneVector operator~(const LaneVector& a) {
        LaneVector r;
        for (int i = 0; i < W; ++i) r.lane[i] = static_cast<T>(~a.lane[i]);
        return r;
    }
    friend LaneVector operator<<(const LaneVector& a, int shift) {
        LaneVector r;
        for (int i = 0; i < W; ++i) r.lane[i] = static_cast<T>(a.lane[i] << shift);
        return r;
    }
    friend LaneVector operator>>(const LaneVector& a, int shift) {
        LaneVector r;
        for (int i = 0; i < W; ++i) r.lane[i] = static_cast<T>(a.lane[i] >> shift);
        return r;
    }

#define VOLKIT_LANE_COMPARISON(op)                                                \
    friend LaneMask<T, W> operator op(const LaneVector& a, const LaneVector& b) { \
        LaneMask<T, W> r;                                                         \
        for (int i = 0; i < W; ++i) r.lane[i] = a.lane[i] op b.lane[i] ? -1 : 0;  \
        return r;                                                                 \
    }                                                                             \
    friend LaneMask<T, W> operator op(const LaneVector& a, T b) {                 \
        LaneMask<T, W> r;                                                         \
        for (int i = 0; i < W; ++i) r.lane[i] = a.lane[i] op b ? -1 : 0;          \
        return r;                                                                 \
    }
    VOLKIT_LANE_COMPARISON(<)
    VOLKIT_LANE_COMPARISON(>)
    VOLKIT_LANE_COMPARISON(<=)
    VOLKIT_LANE_COMPARISON(>=)
    VOLKIT_LANE_COMPARISON(==)
    VOLKIT_LANE_COMPARISON(!=)
#undef VOLKIT_LANE_COMPARISON
};

template <class To, class T, int W>
VOLKIT_ALWAYS_INLINE To convert_lanes(const LaneVector<T, W>& v) {
    To r;
    for (int i = 0; i < W; ++i) r.lane[i] = static_cast<typename To::Lane>(v.lane[i]);
    return r;
}

template <class To, class From>
VOLKIT_ALWAYS_INLINE To reinterpret_lanes(const From& v) {
    static_assert(sizeof(To) == sizeof(From), "reinterpret_lanes keeps the size");
    To r;
    std::memcpy(&r, &v, sizeof r);
    return r;
}

template <class T, int W>
VOLKIT_ALWAYS_INLINE const T& lane_of(const LaneVector<T, W>& v, int i) {
    return v.lane[i];
}

template <class T>
VOLKIT_ALWAYS_INLINE const T& lane_of(const T& scalar, int) {
    return scalar;
}

// The vector type among A and B (at least one of them is a LaneVector).
template <class A, class B>
struct SelectResult {
    typedef B type;
};

template <class T, int W, class B>
struct SelectResult<LaneVector<T, W>, B> {
    typedef LaneVector<T, W> type;
};

template <class M, int W, class A, class B>
VOLKIT_ALWAYS_INLINE typename SelectResult<A, B>::type select_lanes(const LaneVector<M, W>& mask, const A& a,
                                                                    const B& b) {
    typename SelectResult<A, B>::type r;
    for (int i = 0; i < W; ++i) r.lane[i] = mask.lane[i] ? lane_of(a, i) : lane_of(b, i);
    return r;
}

#endif

}  // namespace volkit
