// Non-temporal ("streaming") stores for large outputs. An output that goes
// past the caches is written around them: no read for ownership of every
// line and no eviction of the inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lanes.hpp"
#include "simd.hpp"

#ifdef VOLKIT_SSE2
#include <emmintrin.h>
#endif

namespace volkit {

// Outputs from this size on do not stay in the caches.
constexpr uint64_t kStreamingBytes = uint64_t{8} << 20;

// True when an output of this many bytes is to be written with streaming stores.
constexpr bool streams_output(uint64_t bytes) { return bytes >= kStreamingBytes; }

// The cache line of x86 processors and of most others.
constexpr size_t kCacheLine = 64;

// How many elements from out on precede the next cache line boundary (0 when
// out is on one); out is aligned to its element. Streaming stores that start
// there fill each line from one vector of lanes (or from consecutive ones);
// off a line boundary every line takes the pieces of two vectors, which
// measured up to half as fast on AMD Zen 5.
template <class T>
inline size_t elements_before_line(const T* out) {
    return (kCacheLine - reinterpret_cast<uintptr_t>(out) % kCacheLine) % kCacheLine / sizeof(T);
}

// Stores the lanes of v (any vector of foundation/lanes.hpp, a whole
// number of 16-byte pieces) at out with streaming stores; out is 16-byte
// aligned. SSE2's stores serve every register width: their cost disappears
// beside the memory traffic they save. Without SSE2 a plain store.
template <class Vector>
VOLKIT_ALWAYS_INLINE void stream_lanes(void* out, const Vector& v) {
#ifdef VOLKIT_SSE2
    static_assert(sizeof v % sizeof(__m128i) == 0, "whole 16-byte pieces");
    // The pieces taken by lanes, which stay in registers (a copy of the
    // bytes goes through memory).
    using Words = LaneVector<long long, sizeof v / sizeof(long long)>;
    const Words words = reinterpret_lanes<Words>(v);
    for (int k = 0; k < int{sizeof v / sizeof(__m128i)}; ++k) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(out) + k, _mm_set_epi64x(words[2 * k + 1], words[2 * k]));
    }
#else
    std::memcpy(out, &v, sizeof v);
#endif
}

// Asks for the cache line at p ahead of its use; never faults, so p may lie
// past the end of an array. Nothing without SSE2.
VOLKIT_ALWAYS_INLINE void prefetch_line(const void* p) {
#ifdef VOLKIT_SSE2
    _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0);
#else
    (void)p;
#endif
}

// Stores the doubles of the vector v at out: with streaming stores when
// Streaming (out then 16-byte aligned), else a plain store.
template <bool Streaming, class Doubles>
VOLKIT_ALWAYS_INLINE void store_lanes(double* out, const Doubles& v) {
    if (Streaming) {
        stream_lanes(out, v);
    } else {
        std::memcpy(out, &v, sizeof v);
    }
}

// Streaming stores are weakly ordered: each thread that made them drains
// them once, before its results are read.
inline void drain_streaming_stores() {
#ifdef VOLKIT_SSE2
    _mm_sfence();
#endif
}

}  // namespace volkit
