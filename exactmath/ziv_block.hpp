// The block loop of the correctly rounded functions (Ziv's strategy): the
// fast path across all lanes, in a loop the compiler vectorises, then the
// accurate path for the lanes it left unsettled. Written over LaneVector
// lanes instead, exact_exp's ran 1.6x slower (gauss3_eval of 16384 samples
// on AVX-512: 0.068 against 0.042 ms).
#pragma once

#include <algorithm>
#include <cstdint>

#include "simd.hpp"

namespace volkit {

// Arguments whose fast paths run together, on the stack.
constexpr int32_t kZivChunk = 256;

// The accurate path for the lanes of a chunk that the fast one left unsettled.
template <double (*Accurate)(double)>
VOLKIT_ALWAYS_INLINE void settle(const double* arguments, const uint64_t* unsettled, int32_t n, double* out) {
    for (int32_t i = 0; i < n; ++i) {
        if (unsettled[i] != 0) out[i] = Accurate(arguments[i]);
    }
}

// Fast(x, unsettled) gives the result and sets `unsettled` to all ones when
// it cannot vouch for it (and to zero otherwise), without branches; Accurate(x)
// gives the result for any x. `in` and `out` may be the same array.
template <double (*Fast)(double, uint64_t&), double (*Accurate)(double)>
VOLKIT_ALWAYS_INLINE void ziv_block(const double* in, double* out, int32_t count) {
    for (int32_t start = 0; start < count; start += kZivChunk) {
        const int32_t n = std::min(kZivChunk, count - start);
        double arguments[kZivChunk];
        uint64_t unsettled[kZivChunk];
        uint64_t any = 0;
        for (int32_t i = 0; i < n; ++i) arguments[i] = in[start + i];
        for (int32_t i = 0; i < n; ++i) {
            out[start + i] = Fast(arguments[i], unsettled[i]);
            any |= unsettled[i];
        }
        if (any != 0) settle<Accurate>(arguments, unsettled, n, out + start);
    }
}

// ziv_block for a fast path that reads one row of a table chosen by its
// argument: Row(x) is the row, FastInRow(x, Row(x), unsettled) the fast
// path. Vector code reads a row that differs from lane to lane one lane at a
// time; where all the arguments of a chunk take the same row, as neighbours
// in a sorted sample mostly do, the row is read once for the whole chunk
// instead. Each lane computes with its own row either way, so the bits are
// those of the lane-by-lane loop.
template <uint64_t (*Row)(double), double (*FastInRow)(double, uint64_t, uint64_t&), double (*Accurate)(double)>
VOLKIT_ALWAYS_INLINE void ziv_block_rows(const double* in, double* out, int32_t count) {
    for (int32_t start = 0; start < count; start += kZivChunk) {
        const int32_t n = std::min(kZivChunk, count - start);
        double arguments[kZivChunk];
        uint64_t rows[kZivChunk], unsettled[kZivChunk];
        uint64_t any = 0, differ = 0;
        for (int32_t i = 0; i < n; ++i) {
            arguments[i] = in[start + i];
            rows[i] = Row(arguments[i]);
        }
        for (int32_t i = 0; i < n; ++i) differ |= rows[i] ^ rows[0];
        if (differ == 0) {
            const uint64_t row = rows[0];
            for (int32_t i = 0; i < n; ++i) {
                out[start + i] = FastInRow(arguments[i], row, unsettled[i]);
                any |= unsettled[i];
            }
        } else {
            for (int32_t i = 0; i < n; ++i) {
                out[start + i] = FastInRow(arguments[i], rows[i], unsettled[i]);
                any |= unsettled[i];
            }
        }
        if (any != 0) settle<Accurate>(arguments, unsettled, n, out + start);
    }
}

// The result for one argument: the fast path's, or the accurate path's
// where the fast one cannot vouch for its own.
template <double (*Fast)(double, uint64_t&), double (*Accurate)(double)>
VOLKIT_ALWAYS_INLINE double ziv_one(double x) {
    uint64_t unsettled;
    const double fast = Fast(x, unsettled);
    return unsettled == 0 ? fast : Accurate(x);
}

// Whether the fast path alone settles x.
template <double (*Fast)(double, uint64_t&)>
VOLKIT_ALWAYS_INLINE bool ziv_fast_path_settles(double x) {
    uint64_t unsettled;
    Fast(x, unsettled);
    return unsettled == 0;
}

}  // namespace volkit
