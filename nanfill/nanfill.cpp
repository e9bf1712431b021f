#include "nanfill_internal.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cancellation.hpp"
#include "lane_tests.hpp"
#include "lanes.hpp"
#include "simd_level.hpp"
#include "streaming.hpp"
#include "work_team.hpp"

namespace volkit {
namespace {

// Bytes per block of the parallel fill: large enough to amortise the
// per-block work, small enough that the threads' shares stay even.
constexpr uint64_t kBlockBytes = 64 * 1024;

// Arrays smaller than this are filled on the calling thread alone: waking
// other threads, and waiting for them on a busy machine, costs more than
// they save.
constexpr uint64_t kParallelBytes = 4 * 1024 * 1024;

// Copies source[begin, end) to destination one element at a time, replacing
// NaN by *fill.
template <class Scalar>
void fill_plain(const Scalar* source, Scalar* destination, uint64_t begin, uint64_t end, const Scalar* fill) {
    for (uint64_t k = begin; k < end; ++k) {
        const Scalar v = source[k];
        destination[k] = v != v ? *fill : v;  // only NaN compares unequal to itself
    }
}

// One cache line of the copy: source[i, i + line) to destination in vectors
// of Bytes bytes, replacing NaN by the fill, which is fetched at the first
// NaN only. Lanes are moved and compared, never rounded.
template <class Scalar, int Bytes, bool Streaming>
class LineCopier {
public:
    static constexpr int lanes = Bytes / sizeof(Scalar);
    static constexpr int vectors = 64 / Bytes;
    static constexpr uint64_t line = 64 / sizeof(Scalar);
    using Vector = LaneVector<Scalar, lanes>;

    VOLKIT_ALWAYS_INLINE explicit LineCopier(const Scalar* fill) : fill_(fill) {}

    VOLKIT_ALWAYS_INLINE void copy(const Scalar* source, Scalar* destination) {
        Vector v[vectors];
        // One vector at a time: a copy of the whole line goes through memory.
        for (int k = 0; k < vectors; ++k) std::memcpy(&v[k], source + k * lanes, sizeof v[k]);
        if (!have_fill_) {
            auto any = v[0] != v[0];  // only NaN compares unequal to itself
            for (int k = 1; k < vectors; ++k) any |= v[k] != v[k];
            if (or_of_lanes(any) != 0) {
                fill_value_ = *fill_;
                have_fill_ = true;
            }
        }
        // Once the fill is known every line is blended without a branch: a
        // branch on each line's NaN would be mispredicted at random.
        if (have_fill_) {
            for (int k = 0; k < vectors; ++k) v[k] = select_lanes(v[k] != v[k], fill_value_, v[k]);
        }
        for (int k = 0; k < vectors; ++k) {
            if (Streaming) {
                stream_lanes(destination + k * lanes, v[k]);
            } else {
                std::memcpy(destination + k * lanes, &v[k], sizeof v[k]);
            }
        }
    }

private:
    const Scalar* fill_;
    Scalar fill_value_{};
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
// line at a time in vectors of Bytes bytes. Compiled into each caller, so
// that it takes on the caller's instruction set.
template <class Scalar, int Bytes, bool Streaming>
VOLKIT_ALWAYS_INLINE void fill_lines(const Scalar* source, Scalar* destination, uint64_t begin, uint64_t end,
                                     const Scalar* fill) {
    using Copier = LineCopier<Scalar, Bytes, Streaming>;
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
                    // Past the range, the prefetch does no harm.
                    prefetch_line(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(source + at) +
                                                                round * sizeof(Scalar)));
                    copier.copy(source + at, destination + at);
                }
            }
        }
    }
    for (; i + line <= end; i += line) copier.copy(source + i, destination + i);
    fill_plain(source, destination, i, end, fill);
}

// One instance per level, in vectors of its registers.
template <class Scalar, bool Streaming>
void fill_range_sse2(const Scalar* source, Scalar* destination, uint64_t begin, uint64_t end, const Scalar* fill) {
    fill_lines<Scalar, 16, Streaming>(source, destination, begin, end, fill);
}

// Half the instructions per cache line: enough to keep pace with memcpy
// where two threads share the memory bus.
template <class Scalar, bool Streaming>
VOLKIT_TARGET_AVX2 void fill_range_avx2(const Scalar* source, Scalar* destination, uint64_t begin, uint64_t end,
                                        const Scalar* fill) {
    fill_lines<Scalar, 32, Streaming>(source, destination, begin, end, fill);
}

template <class Scalar>
using RangeFill = void (*)(const Scalar*, Scalar*, uint64_t, uint64_t, const Scalar*);

// The copy of one range for the call: streaming stores for outputs that do
// not stay in the caches (they spare the read for ownership of every
// destination line), vectors of the level.
template <class Scalar, bool Streaming>
RangeFill<Scalar> range_fill_for(SimdLevel level) {
    // AVX-512 takes the AVX2 copy: its 64-byte compares were split into
    // scalar code, and 32-byte vectors already keep pace with memcpy.
    return pick_simd_kernel<RangeFill<Scalar>>(level, fill_range_sse2<Scalar, Streaming>,
                                               fill_range_avx2<Scalar, Streaming>, fill_range_avx2<Scalar, Streaming>);
}

template <class Scalar>
RangeFill<Scalar> pick_range_fill(uint64_t count, SimdLevel level) {
    return streams_output(count * sizeof(Scalar)) ? range_fill_for<Scalar, true>(level)
                                                   : range_fill_for<Scalar, false>(level);
}

template <class Scalar>
void fill_parallel(const void* source, void* destination, uint64_t count, const void* fill, SimdLevel level) {
    const auto* in = static_cast<const Scalar*>(source);
    auto* out = static_cast<Scalar*>(destination);
    const auto* value = static_cast<const Scalar*>(fill);
    const RangeFill<Scalar> fill_range = pick_range_fill<Scalar>(count, level);
    constexpr uint64_t block = kBlockBytes / sizeof(Scalar);
    const uint64_t blocks = (count + block - 1) / block;
    // Chunks of whole blocks; each thread takes one contiguous run of them
    // first, so each streams through one contiguous part of the arrays.
    const auto chunks = static_cast<uint32_t>(std::min<uint64_t>(blocks, WorkTeam::kMaxChunks));
    const CancelCheck cancel;
    // Small arrays stay on the calling thread.
    const int threads = count * sizeof(Scalar) >= kParallelBytes ? WorkTeam::default_threads() : 1;
    WorkTeam::with_threads(threads, [&](WorkTeam& team) {
        team.run(chunks, [&](uint32_t c) {
            cancel.poll();
            const uint64_t begin = blocks * c / chunks * block;
            const uint64_t end = std::min(count, blocks * (c + 1) / chunks * block);
            fill_range(in, out, begin, end, value);
            // The chunk's streaming stores are drained on the thread that made them.
            drain_streaming_stores();
        });
    });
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
    volkit::fill_nan_with(source, destination, count, fill, type, volkit::widest_simd_level());
}

void volkit::fill_nan_with(const void* source, void* destination, uint64_t count, const void* fill, NanFillType type,
                           SimdLevel level) {
    if (count == 0) return;
    if (type == NanFillType::kDouble) {
        fill_parallel<double>(source, destination, count, fill, level);
    } else {
        fill_parallel<float>(source, destination, count, fill, level);
    }
}
