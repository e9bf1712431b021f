// Non-temporal ("streaming") stores for large outputs. An output that goes
// past the caches is written around them: no read for ownership of every
// line and no eviction of the inputs.
#pragma once

#include <cstdint>
#include <cstring>

#include "simd.hpp"

#ifdef VOLKIT_SSE2
#include <emmintrin.h>
#endif

namespace volkit {

// Outputs from this size on do not stay in the caches.
constexpr uint64_t kStreamingBytes = uint64_t{8} << 20;

// True when an output of this many bytes is to be written with streaming stores.
constexpr bool streams_output(uint64_t bytes) { return bytes >= kStreamingBytes; }

// Stores the doubles of the vector v (foundation/lanes.hpp) at out, which is
// 16-byte aligned when Streaming. The streaming stores go 16 bytes at a time
// whatever the width: a wider intrinsic would need the caller's instruction
// set, and the processor merges the pieces of a line all the same. Without
// SSE2 every store is a plain one.
template <bool Streaming, class Doubles>
VOLKIT_ALWAYS_INLINE void store_lanes(double* out, const Doubles& v) {
#ifdef VOLKIT_SSE2
    if (Streaming) {
        for (size_t k = 0; k < sizeof v / sizeof(__m128d); ++k) {
            __m128d pair;
            std::memcpy(&pair, reinterpret_cast<const char*>(&v) + k * sizeof pair, sizeof pair);
            _mm_stream_pd(out + 2 * k, pair);
        }
        return;
    }
#endif
    std::memcpy(out, &v, sizeof v);
}

// Streaming stores are weakly ordered: each thread that made them drains
// them once, before its results are read.
inline void drain_streaming_stores() {
#ifdef VOLKIT_SSE2
    _mm_sfence();
#endif
}

}  // namespace volkit
