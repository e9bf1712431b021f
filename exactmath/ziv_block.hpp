// The block loop of the correctly rounded functions (Ziv's strategy): the
// fast path across all lanes, in a loop the compiler vectorises, then the
// accurate path for the lanes it left unsettled.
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

}  // namespace volkit
