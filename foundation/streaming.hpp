// Non-temporal ("streaming") stores for large outputs. An output that goes
// past the caches is written around them: no read for ownership of every
// line and no eviction of the inputs.
#pragma once

#include <cstdint>

#include "simd.hpp"

#ifdef VOLKIT_SSE2
#include <emmintrin.h>
#endif

namespace volkit {

// Outputs from this size on do not stay in the caches.
constexpr uint64_t kStreamingBytes = uint64_t{8} << 20;

// True when an output of this many bytes is to be written with streaming stores.
constexpr bool streams_output(uint64_t bytes) { return bytes >= kStreamingBytes; }

// Streaming stores are weakly ordered: each thread that made them drains
// them once, before its results are read.
inline void drain_streaming_stores() {
#ifdef VOLKIT_SSE2
    _mm_sfence();
#endif
}

}  // namespace volkit
