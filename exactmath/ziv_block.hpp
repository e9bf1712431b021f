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

// Fast(x, unsettled) gives the result and sets `unsettled` to all ones when
// it cannot vouch for it (and to zero otherwise), without branches; Accurate(x)
// gives the result for any x. `in` and `out` may be the same array.
template <double (*Fast)(double, uint64_t&), double (*Accurate)(double)>
VOLKIT_ALWAYS_INLINE void ziv_block(const double* in, double* out, int32_t count) {
    constexpr int32_t kChunk = 256;
    for (int32_t start = 0; start < count; start += kChunk) {
        const int32_t n = std::min(kChunk, count - start);
        double arguments[kChunk];
        uint64_t unsettled[kChunk];
        uint64_t any = 0;
        for (int32_t i = 0; i < n; ++i) arguments[i] = in[start + i];
        for (int32_t i = 0; i < n; ++i) {
            out[start + i] = Fast(arguments[i], unsettled[i]);
            any |= unsettled[i];
        }
        if (any == 0) continue;
        for (int32_t i = 0; i < n; ++i) {
            if (unsettled[i] != 0) out[start + i] = Accurate(arguments[i]);
        }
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
