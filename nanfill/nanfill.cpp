#include "nanfill_internal.hpp"

#include <cstddef>
#include <cstdint>

#include "simd.hpp"
#include "streaming.hpp"

#ifdef VOLKIT_SSE2
#include <emmintrin.h>
#endif
// The AVX2 copy passes 256-bit vectors between helpers that GCC inlines into
// the AVX2 function before it checks them; Clang checks every helper on its
// own and refuses such calls from one compiled without AVX. Clang builds
// therefore copy with SSE2, which gives the same bits.
#if defined(VOLKIT_X86_DISPATCH) && !defined(__clang__)
#define VOLKIT_NANFILL_AVX2 1
#include <immintrin.h>
#endif

namespace volkit {
namespace {

// Elements per iteration of the parallel loop: large enough to amortise the
// per-iteration work, small enough that the static partition stays even.
constexpr uint64_t kBlockBytes = 64 * 1024;

// Copies source[begin, end) to destination one element at a time, replacing
// NaN by *fill.
template <class Scalar>
void fill_plain(const Scalar* source, Scalar* destination, uint64_t begin, uint64_t end, const Scalar* fill) {
    for (uint64_t k = begin; k < end; ++k) {
        const Scalar v = source[k];
        destination[k] = v != v ? *fill : v;  // only NaN compares unequal to itself
    }
}

#ifdef VOLKIT_SSE2

// What differs between the element types and vector widths: the vector and
// its operations. All of them move bits; nothing is rounded.
template <class Scalar>
struct Sse2;

template <>
struct Sse2<double> {
    using Vector = __m128d;
    static Vector load(const double* p) { return _mm_loadu_pd(p); }
    static Vector nan_mask(Vector v) { return _mm_cmpunord_pd(v, v); }
    static Vector any(Vector a, Vector b) { return _mm_or_pd(a, b); }
    static int bits(Vector mask) { return _mm_movemask_pd(mask); }
    static Vector broadcast(double value) { return _mm_set1_pd(value); }
    static Vector select(Vector mask, Vector fill, Vector v) {
        return _mm_or_pd(_mm_and_pd(mask, fill), _mm_andnot_pd(mask, v));
    }
    static void store(double* p, Vector v) { _mm_storeu_pd(p, v); }
    static void stream(double* p, Vector v) { _mm_stream_pd(p, v); }
};

template <>
struct Sse2<float> {
    using Vector = __m128;
    static Vector load(const float* p) { return _mm_loadu_ps(p); }
    static Vector nan_mask(Vector v) { return _mm_cmpunord_ps(v, v); }
    static Vector any(Vector a, Vector b) { return _mm_or_ps(a, b); }
    static int bits(Vector mask) { return _mm_movemask_ps(mask); }
    static Vector broadcast(float value) { return _mm_set1_ps(value); }
    static Vector select(Vector mask, Vector fill, Vector v) {
        return _mm_or_ps(_mm_and_ps(mask, fill), _mm_andnot_ps(mask, v));
    }
    static void store(float* p, Vector v) { _mm_storeu_ps(p, v); }
    static void stream(float* p, Vector v) { _mm_stream_ps(p, v); }
};

#ifdef VOLKIT_NANFILL_AVX2
// The line copy below passes AVX vectors between functions that are all
// inlined into one AVX2 function, so no call crosses the vector ABI; GCC
// still warns about the ABI at each such call.
#pragma GCC diagnostic ignored "-Wpsabi"

// Half the instructions per cache line: enough to keep pace with memcpy
// where two threads share the memory bus.
template <class Scalar>
struct Avx2;

template <>
struct Avx2<double> {
    using Vector = __m256d;
    VOLKIT_TARGET_AVX2 static Vector load(const double* p) { return _mm256_loadu_pd(p); }
    VOLKIT_TARGET_AVX2 static Vector nan_mask(Vector v) { return _mm256_cmp_pd(v, v, _CMP_UNORD_Q); }
    VOLKIT_TARGET_AVX2 static Vector any(Vector a, Vector b) { return _mm256_or_pd(a, b); }
    VOLKIT_TARGET_AVX2 static int bits(Vector mask) { return _mm256_movemask_pd(mask); }
    VOLKIT_TARGET_AVX2 static Vector broadcast(double value) { return _mm256_set1_pd(value); }
    VOLKIT_TARGET_AVX2 static Vector select(Vector mask, Vector fill, Vector v) {
        return _mm256_blendv_pd(v, fill, mask);
    }
    VOLKIT_TARGET_AVX2 static void store(double* p, Vector v) { _mm256_storeu_pd(p, v); }
    VOLKIT_TARGET_AVX2 static void stream(double* p, Vector v) { _mm256_stream_pd(p, v); }
};

template <>
struct Avx2<float> {
    using Vector = __m256;
    VOLKIT_TARGET_AVX2 static Vector load(const float* p) { return _mm256_loadu_ps(p); }
    VOLKIT_TARGET_AVX2 static Vector nan_mask(Vector v) { return _mm256_cmp_ps(v, v, _CMP_UNORD_Q); }
    VOLKIT_TARGET_AVX2 static Vector any(Vector a, Vector b) { return _mm256_or_ps(a, b); }
    VOLKIT_TARGET_AVX2 static int bits(Vector mask) { return _mm256_movemask_ps(mask); }
    VOLKIT_TARGET_AVX2 static Vector broadcast(float value) { return _mm256_set1_ps(value); }
    VOLKIT_TARGET_AVX2 static Vector select(Vector mask, Vector fill, Vector v) {
        return _mm256_blendv_ps(v, fill, mask);
    }
    VOLKIT_TARGET_AVX2 static void store(float* p, Vector v) { _mm256_storeu_ps(p, v); }
    VOLKIT_TARGET_AVX2 static void stream(float* p, Vector v) { _mm256_stream_ps(p, v); }
};
#endif

// One cache line of the copy: source[i, i + line) to destination, replacing
// NaN by the fill, which is fetched at the first NaN only.
template <class Scalar, class T, bool Streaming>
class LineCopier {
public:
    static constexpr uint64_t lanes = sizeof(typename T::Vector) / sizeof(Scalar);
    static constexpr int vectors = 64 / sizeof(typename T::Vector);
    static constexpr uint64_t line = vectors * lanes;

    VOLKIT_ALWAYS_INLINE explicit LineCopier(const Scalar* fill) : fill_(fill) {}

    VOLKIT_ALWAYS_INLINE void copy(const Scalar* source, Scalar* destination) {
        typename T::Vector v[vectors];
        for (int k = 0; k < vectors; ++k) v[k] = T::load(source + k * lanes);
        if (!have_fill_) {
            auto any = T::nan_mask(v[0]);
            for (int k = 1; k < vectors; ++k) any = T::any(any, T::nan_mask(v[k]));
            if (T::bits(any) != 0) {
                fill_vector_ = T::broadcast(*fill_);
                have_fill_ = true;
            }
        }
        // Once the fill is known every line is blended without a branch: a
        // branch on each line's NaN would be mispredicted at random.
        if (have_fill_) {
            for (int k = 0; k < vectors; ++k) v[k] = T::select(T::nan_mask(v[k]), fill_vector_, v[k]);
        }
        for (int k = 0; k < vectors; ++k) {
            if (Streaming) {
                T::stream(destination + k * lanes, v[k]);
            } else {
                T::store(destination + k * lanes, v[k]);
            }
        }
    }

private:
    const Scalar* fill_;
    typename T::Vector fill_vector_{};
    bool have_fill_ = false;
};

// A streaming copy reads kStreams pages side by side, a line of each in
// turn, and prefetches each line one round ahead, as large memcpy
// implementations do: a single sequential stream left to the hardware
// prefetcher keeps too few lines in flight, and measured at about half
// memcpy's bandwidth.
constexpr uint64_t kPageBytes = 4096;
constexpr uint64_t kStreams = 4;

// Copies source[begin, end) to destination, replacing NaN by *fill, a cache
// line at a time with the vectors of T. Compiled into each caller, so that
// it takes on the caller's instruction set.
template <class Scalar, class T, bool Streaming>
VOLKIT_ALWAYS_INLINE void fill_lines(const Scalar* source, Scalar* destination, uint64_t begin, uint64_t end,
                                     const Scalar* fill) {
    using Copier = LineCopier<Scalar, T, Streaming>;
    constexpr uint64_t line = Copier::line;
    Copier copier(fill);
    uint64_t i = begin;
    if (Streaming) {
        // Streaming stores need alignment to the vector, and fill whole cache
        // lines when aligned to the line; elements are naturally aligned.
        uint64_t aligned = i;
        while (aligned < end && reinterpret_cast<uintptr_t>(destination + aligned) % 64 != 0) ++aligned;
        fill_plain(source, destination, i, aligned, fill);
        i = aligned;
        constexpr uint64_t page = kPageBytes / sizeof(Scalar);
        constexpr uint64_t round = kStreams * page;
        for (; i + round <= end; i += round) {
            for (uint64_t offset = 0; offset < page; offset += line) {
                for (uint64_t s = 0; s < kStreams; ++s) {
                    const uint64_t at = i + s * page + offset;
                    // A prefetch never faults, so it may reach past the range.
                    const uintptr_t ahead = reinterpret_cast<uintptr_t>(source + at) + round * sizeof(Scalar);
                    _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
                    copier.copy(source + at, destination + at);
                }
            }
        }
    }
    for (; i + line <= end; i += line) copier.copy(source + i, destination + i);
    fill_plain(source, destination, i, end, fill);
}

template <class Scalar, bool Streaming>
void fill_range_sse2(const Scalar* source, Scalar* destination, uint64_t begin, uint64_t end, const Scalar* fill) {
    fill_lines<Scalar, Sse2<Scalar>, Streaming>(source, destination, begin, end, fill);
}

#ifdef VOLKIT_NANFILL_AVX2
template <class Scalar, bool Streaming>
VOLKIT_TARGET_AVX2 void fill_range_avx2(const Scalar* source, Scalar* destination, uint64_t begin, uint64_t end,
                                        const Scalar* fill) {
    fill_lines<Scalar, Avx2<Scalar>, Streaming>(source, destination, begin, end, fill);
    _mm256_zeroupper();
}
#endif

#endif

template <class Scalar>
using RangeFill = void (*)(const Scalar*, Scalar*, uint64_t, uint64_t, const Scalar*);

// The copy of one range for the call: streaming stores for outputs that do
// not stay in the caches (they spare the read for ownership of every
// destination line), the widest vectors allowed.
template <class Scalar>
RangeFill<Scalar> pick_range_fill(uint64_t count, NanFillVectors vectors) {
    const bool streaming = streams_output(count * sizeof(Scalar));
#if defined(VOLKIT_NANFILL_AVX2) && defined(VOLKIT_SSE2)
    static const bool have_avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    if (vectors == NanFillVectors::kWidest && have_avx2) {
        return streaming ? fill_range_avx2<Scalar, true> : fill_range_avx2<Scalar, false>;
    }
#endif
#ifdef VOLKIT_SSE2
    (void)vectors;
    return streaming ? fill_range_sse2<Scalar, true> : fill_range_sse2<Scalar, false>;
#else
    // Without SSE2 every element takes the plain path: the same bits.
    (void)vectors;
    (void)streaming;
    return fill_plain<Scalar>;
#endif
}

// The parallel loop's index: unsigned 64-bit, except under MSVC, whose
// OpenMP 2.0 takes only a signed one (the block count fits either).
#if defined(_MSC_VER)
using BlockIndex = int64_t;
#else
using BlockIndex = uint64_t;
#endif

template <class Scalar>
void fill_parallel(const void* source, void* destination, uint64_t count, const void* fill, NanFillVectors vectors) {
    const auto* in = static_cast<const Scalar*>(source);
    auto* out = static_cast<Scalar*>(destination);
    const auto* value = static_cast<const Scalar*>(fill);
    const RangeFill<Scalar> fill_range = pick_range_fill<Scalar>(count, vectors);
    constexpr uint64_t block = kBlockBytes / sizeof(Scalar);
    const auto blocks = static_cast<BlockIndex>((count + block - 1) / block);
    // The static schedule hands each thread one contiguous run of blocks, so
    // each thread streams through one contiguous part of the arrays.
#pragma omp parallel
    {
#pragma omp for schedule(static) nowait
        for (BlockIndex b = 0; b < blocks; ++b) {
            const uint64_t begin = static_cast<uint64_t>(b) * block;
            const uint64_t end = count - begin < block ? count : begin + block;
            fill_range(in, out, begin, end, value);
        }
        // Each thread drains its own streaming stores before the region joins.
        drain_streaming_stores();
    }
}

template <class Scalar>
bool any_nan(const Scalar* source, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        if (source[i] != source[i]) return true;
    }
    return false;
}

}  // namespace

bool contains_nan(const void* source, uint64_t count, NanFillType type) {
    if (type == NanFillType::kDouble) return any_nan(static_cast<const double*>(source), count);
    return any_nan(static_cast<const float*>(source), count);
}

}  // namespace volkit

void fillNaN(const void* source, void* destination, uint64_t count, const void* fill, volkit::NanFillType type) {
    volkit::fill_nan_with(source, destination, count, fill, type, volkit::NanFillVectors::kWidest);
}

void volkit::fill_nan_with(const void* source, void* destination, uint64_t count, const void* fill, NanFillType type,
                           NanFillVectors vectors) {
    if (count == 0) return;
    if (type == NanFillType::kDouble) {
        fill_parallel<double>(source, destination, count, fill, vectors);
    } else {
        fill_parallel<float>(source, destination, count, fill, vectors);
    }
}
