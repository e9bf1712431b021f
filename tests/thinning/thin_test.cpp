// The thinning drivers: worked volumes, the fast driver against the
// straightforward one, topology, and volumes beyond 32-bit indexing.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include "windows_api.hpp"
#else
#include <sys/mman.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "omp_threads.hpp"
#include "thinning_internal.hpp"
#include "volumes.hpp"

using namespace volkit;

namespace {

// Zero-filled memory whose pages take no memory until they are written, or
// null.
void* map_zeroed(size_t bytes) {
#if defined(_WIN32)
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
#if defined(MADV_HUGEPAGE)
    madvise(mapping, bytes, MADV_HUGEPAGE);
#endif
    return mapping;
#endif
}

void unmap_zeroed(void* mapping, size_t bytes) {
#if defined(_WIN32)
    (void)bytes;
    VirtualFree(mapping, 0, MEM_RELEASE);
#else
    munmap(mapping, bytes);
#endif
}

using Positions = std::vector<std::array<int, 3>>;  // 1-based (row, column, slice)

Positions object_positions(const Volume& v) {
    Positions result;
    for (int s = 0; s < v.P; ++s)
        for (int c = 0; c < v.N; ++c)
            for (int r = 0; r < v.M; ++r)
                if (v.at(r, c, s)) result.push_back({r + 1, c + 1, s + 1});
    return result;
}

struct Thinned {
    Volume volume;
    std::vector<int64_t> passes;
};

Thinned thin_fast(Volume v) {
    std::vector<int64_t> passes;
    thinVolume(v.bytes.data(), v.M, v.N, v.P, &passes);
    return {std::move(v), passes};
}

Thinned thin_reference(Volume v) {
    std::vector<int64_t> passes;
    thin_volume_reference(v.bytes.data(), v.M, v.N, v.P, &passes);
    return {std::move(v), passes};
}

// Components of the object (26-connected) or of the background
// (6-connected), within the array.
int components(const Volume& v, bool object) {
    std::vector<char> seen(v.bytes.size(), 0);
    std::vector<std::array<int, 3>> stack;
    int count = 0;
    for (int s = 0; s < v.P; ++s)
        for (int c = 0; c < v.N; ++c)
            for (int r = 0; r < v.M; ++r) {
                const size_t x = r + static_cast<size_t>(c) * v.M + static_cast<size_t>(s) * v.M * v.N;
                if ((v.bytes[x] != 0) != object || seen[x]) continue;
                ++count;
                seen[x] = 1;
                stack.push_back({r, c, s});
                while (!stack.empty()) {
                    const auto p = stack.back();
                    stack.pop_back();
                    for (int ds = -1; ds <= 1; ++ds)
                        for (int dc = -1; dc <= 1; ++dc)
                            for (int dr = -1; dr <= 1; ++dr) {
                                const int steps = (dr != 0) + (dc != 0) + (ds != 0);
                                if (steps == 0 || (!object && steps > 1)) continue;
                                const int rr = p[0] + dr, cc = p[1] + dc, ss = p[2] + ds;
                                if (rr < 0 || cc < 0 || ss < 0 || rr >= v.M || cc >= v.N || ss >= v.P) continue;
                                const size_t y =
                                    rr + static_cast<size_t>(cc) * v.M + static_cast<size_t>(ss) * v.M * v.N;
                                if ((v.bytes[y] != 0) != object || seen[y]) continue;
                                seen[y] = 1;
                                stack.push_back({rr, cc, ss});
                            }
                }
            }
    return count;
}

// Varied volumes: noise at several densities, blobs, tubes, plates, boxes,
// and degenerate sizes.
std::vector<std::pair<std::string, Volume>> varied_volumes() {
    std::vector<std::pair<std::string, Volume>> volumes;
    uint64_t seed = 100;
    for (double density : {0.05, 0.2, 0.4, 0.6, 0.8, 0.95}) {
        volumes.emplace_back("noise " + std::to_string(density), noise(13, 11, 12, density, seed++));
    }
    for (double threshold : {0.45, 0.5, 0.55}) {
        volumes.emplace_back("blobs " + std::to_string(threshold), blobs(20, 18, 16, threshold, seed++));
    }
    volumes.emplace_back("tubes", tubes(24, 20, 18, 4, 2.5, seed++));
    volumes.emplace_back("thin tubes", tubes(16, 16, 16, 6, 1.2, seed++));
    volumes.emplace_back("plates", plates(18, 16, 14, 6, seed++));
    for (auto dims :
         {std::array<int, 3>{1, 9, 9}, {9, 2, 9}, {9, 9, 3}, {3, 3, 3}, {3, 40, 3}, {40, 4, 5}, {4, 4, 4}}) {
        for (double density : {0.5, 0.9}) {
            volumes.emplace_back("degenerate", noise(dims[0], dims[1], dims[2], density, seed++));
        }
    }
    Volume filled(8, 9, 10);
    std::fill(filled.bytes.begin(), filled.bytes.end(), 1);
    volumes.emplace_back("all object", filled);
    Volume box(12, 13, 14);
    fill_box(box, 1, 10, 1, 11, 1, 12);  // touching the outer layer nowhere
    volumes.emplace_back("box", box);
    Volume edge(12, 13, 14);
    fill_box(edge, 0, 8, 0, 12, 3, 9);  // touching the outer layer
    volumes.emplace_back("box at the edge", edge);
    return volumes;
}

}  // namespace

TEST(Thinning, WorkedVolumes) {
    struct Case {
        const char* name;
        std::array<int, 3> dims;
        std::array<int, 6> box;  // 1-based inclusive rows, columns, slices
        Positions expected;
        std::vector<int64_t> passes;  // empty: not checked
    } cases[] = {
        {"5x5x5 block", {7, 7, 7}, {2, 6, 2, 6, 2, 6}, {{4, 4, 4}}, {124, 0}},
        {"3x3x3 block", {5, 5, 5}, {2, 4, 2, 4, 2, 4}, {{3, 3, 3}}, {26, 0}},
        {"2x2x2 block", {4, 4, 4}, {2, 3, 2, 3, 2, 3}, {{2, 2, 3}, {3, 2, 3}}, {6, 0}},
        {"3x4x5 block", {5, 6, 7}, {2, 4, 2, 5, 2, 6}, {{3, 3, 4}, {3, 3, 5}}, {58, 0}},
        {"plate", {9, 9, 5}, {2, 8, 2, 8, 3, 4}, {{5, 5, 4}}, {97, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Volume v(c.dims[0], c.dims[1], c.dims[2]);
        fill_box(v, c.box[0] - 1, c.box[1] - 1, c.box[2] - 1, c.box[3] - 1, c.box[4] - 1, c.box[5] - 1);
        for (const Thinned& t : {thin_fast(v), thin_reference(v)}) {
            EXPECT_EQ(object_positions(t.volume), c.expected);
            EXPECT_EQ(t.passes, c.passes);
        }
    }
}

TEST(Thinning, VolumesThatStayAsTheyAre) {
    std::vector<Volume> volumes;
    Volume full(6, 7, 8);
    std::fill(full.bytes.begin(), full.bytes.end(), 1);
    volumes.push_back(full);
    volumes.emplace_back(6, 7, 8);  // empty
    for (auto dims : {std::array<int, 3>{2, 9, 9}, {9, 2, 9}, {9, 9, 2}, {1, 1, 1}}) {
        volumes.push_back(noise(dims[0], dims[1], dims[2], 0.6, 5));
    }
    for (int axis = 0; axis < 3; ++axis) {  // lines along each axis, off the outer layer
        Volume line(9, 9, 9);
        for (int t = 1; t < 8; ++t) line.at(axis == 0 ? t : 4, axis == 1 ? t : 4, axis == 2 ? t : 4) = 1;
        volumes.push_back(line);
    }
    for (const Volume& v : volumes) {
        for (const Thinned& t : {thin_fast(v), thin_reference(v)}) {
            EXPECT_EQ(t.volume.bytes, v.bytes);
            EXPECT_EQ(t.passes, std::vector<int64_t>{0});
        }
    }
}

TEST(Thinning, ZeroSizedVolumes) {
    std::vector<int64_t> passes{7};
    thinVolume(nullptr, 0, 5, 5, &passes);
    EXPECT_EQ(passes, std::vector<int64_t>{0});
    thinVolume(nullptr, 5, 0, 5);
    thinVolume(nullptr, 5, 5, 0);
}

// The fast driver gives the straightforward driver's volume and per-pass
// counts; the result is a subset of the input with the outer layer intact,
// and thinning it again deletes nothing.
TEST(Thinning, FastDriverMatchesTheReference) {
    for (const auto& [name, input] : varied_volumes()) {
        SCOPED_TRACE(name);
        const Thinned fast = thin_fast(input);
        const Thinned reference = thin_reference(input);
        ASSERT_EQ(fast.volume.bytes, reference.volume.bytes);
        EXPECT_EQ(fast.passes, reference.passes);
        for (int s = 0; s < input.P; ++s)
            for (int c = 0; c < input.N; ++c)
                for (int r = 0; r < input.M; ++r) {
                    const unsigned char out = fast.volume.at(r, c, s), in = input.at(r, c, s);
                    ASSERT_LE(out, in);
                    const bool outer =
                        r == 0 || c == 0 || s == 0 || r == input.M - 1 || c == input.N - 1 || s == input.P - 1;
                    if (outer) {
                        ASSERT_EQ(out, in);
                    }
                }
        EXPECT_EQ(thin_fast(fast.volume).passes, std::vector<int64_t>{0});
    }
}

TEST(Thinning, FastDriverMatchesTheReferenceOnManyRandomVolumes) {
    std::mt19937_64 rng(2024);
    for (int trial = 0; trial < 300; ++trial) {
        const int M = 1 + static_cast<int>(rng() % 18), N = 1 + static_cast<int>(rng() % 18),
                  P = 1 + static_cast<int>(rng() % 18);
        const double density = 0.05 + 0.9 * static_cast<double>(rng() % 1000) / 1000;
        const Volume input = trial % 3 == 0 ? blobs(M, N, P, 0.5, rng()) : noise(M, N, P, density, rng());
        SCOPED_TRACE(testing::Message() << M << "x" << N << "x" << P << " trial " << trial);
        const Thinned fast = thin_fast(input), reference = thin_reference(input);
        ASSERT_EQ(fast.volume.bytes, reference.volume.bytes);
        ASSERT_EQ(fast.passes, reference.passes);
        // The list entries used for volumes of more than 2^32 voxels.
        Volume wide = input;
        std::vector<int64_t> passes;
        thin_volume_wide_indices(wide.bytes.data(), wide.M, wide.N, wide.P, &passes);
        ASSERT_EQ(wide.bytes, reference.volume.bytes);
        ASSERT_EQ(passes, reference.passes);
    }
}

// Thinning into a zero-filled buffer gives the in-place result and leaves
// the input as it was.
TEST(Thinning, IntoAZeroFilledOutput) {
    for (const auto& [name, input] : varied_volumes()) {
        SCOPED_TRACE(name);
        const Volume kept = input;
        Volume output(input.M, input.N, input.P);
        std::vector<int64_t> passes;
        thin_volume_into(input.bytes.data(), output.bytes.data(), input.M, input.N, input.P, &passes);
        const Thinned in_place = thin_fast(input);
        ASSERT_EQ(output.bytes, in_place.volume.bytes);
        EXPECT_EQ(passes, in_place.passes);
        EXPECT_EQ(input.bytes, kept.bytes);
    }
}

// A volume stored with its axes in another order, read through strides,
// thins as its column-major copy does: slices, rows and columns adjacent
// in turn, a stack stored page by page with columns adjacent, tiles cut
// across every axis (sizes beyond the 32-voxel tiles), and any bytes in
// the output beforehand.
TEST(Thinning, ThroughStridesAsTheColumnMajorCopy) {
    const Volume inputs[] = {blobs(70, 37, 9, 0.5, 51), noise(33, 65, 4, 0.8, 52), tubes(40, 48, 36, 6, 4.0, 53)};
    const int orders[][3] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}, {1, 2, 0}, {2, 0, 1}};
    for (const Volume& input : inputs) {
        const Thinned expected = thin_fast(input);
        const int sizes[3] = {input.M, input.N, input.P};
        for (const auto& order : orders) {
            // Axis order[0] of the stored volume is adjacent, order[2] the outermost.
            SCOPED_TRACE(testing::Message() << "volume " << &input - inputs << ", axes stored " << order[0] << order[1]
                                            << order[2]);
            int64_t strides[3];
            strides[order[0]] = 1;
            strides[order[1]] = sizes[order[0]];
            strides[order[2]] = int64_t{sizes[order[0]]} * sizes[order[1]];
            std::vector<unsigned char> stored(input.bytes.size());
            for (int s = 0; s < input.P; ++s)
                for (int c = 0; c < input.N; ++c)
                    for (int r = 0; r < input.M; ++r)
                        stored[r * strides[0] + c * strides[1] + s * strides[2]] = input.at(r, c, s) ? 0xff : 0;
            std::vector<unsigned char> output(input.bytes.size(), 7);
            std::vector<int64_t> passes;
            thin_volume_strided_into(stored.data(), strides, output.data(), input.M, input.N, input.P, &passes);
            ASSERT_EQ(output, expected.volume.bytes);
            EXPECT_EQ(passes, expected.passes);
        }
    }
}

// The volume is first read 64 rows of a column at a time: columns that end
// just before, at and just after such a run of rows, or one row into a
// second run, thin as with the straightforward driver, in place and into a
// zero-filled buffer.
TEST(Thinning, ColumnsAroundRunsOfSixtyFourRows) {
    uint64_t seed = 40;
    for (int M : {63, 64, 65, 127, 128, 129}) {
        const Volume inputs[] = {noise(M, 5, 6, 0.6, seed), noise(M, 6, 5, 0.95, seed + 1),
                                 blobs(M, 7, 6, 0.5, seed + 2)};
        for (const Volume& input : inputs) {
            SCOPED_TRACE(testing::Message() << M << " rows, volume " << &input - inputs);
            const Thinned reference = thin_reference(input);
            ASSERT_EQ(thin_fast(input).volume.bytes, reference.volume.bytes);
            Volume into(input.M, input.N, input.P);
            thin_volume_into(input.bytes.data(), into.bytes.data(), input.M, input.N, input.P);
            ASSERT_EQ(into.bytes, reference.volume.bytes);
        }
        seed += 3;
    }
}

// Volumes whose lists are long enough to cut each subiteration into chunks
// give the same bits on one thread, on two, and on many more threads than
// the machine has processors. The activation's chunks end at places in the
// volume which deleted voxels on either side reach across (in the blobs,
// the more tubes and, up to ten, the large blobs). The large volume
// is also seeded and thinned by several threads, in place and into a fresh
// buffer. The smaller volumes are held to the straightforward driver; the
// large one (seconds for that driver) to the fast driver on one thread.
TEST(Thinning, SameResultOnAnyNumberOfThreads) {
    const struct {
        const char* name;
        Volume volume;
        bool against_reference;
    } cases[] = {
        {"blobs", blobs(72, 64, 56, 0.5, 31), true},
        {"tubes", tubes(96, 80, 48, 24, 5.0, 32), true},
        {"more tubes", tubes(128, 96, 64, 60, 5.0, 37), true},
        {"noise", noise(64, 48, 40, 0.7, 33), true},
        {"large blobs", blobs(128, 128, 96, 0.5, 36), false},
    };
    const int many = std::max(64, 2 * static_cast<int>(std::thread::hardware_concurrency()) + 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        use_threads(1);
        const Thinned expected = c.against_reference ? thin_reference(c.volume) : thin_fast(c.volume);
        for (int threads : {1, 2, many}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            use_threads(threads);
            const Thinned fast = thin_fast(c.volume);
            Volume wide = c.volume;
            std::vector<int64_t> passes;
            thin_volume_wide_indices(wide.bytes.data(), wide.M, wide.N, wide.P, &passes);
            Volume into(c.volume.M, c.volume.N, c.volume.P);
            std::vector<int64_t> into_passes;
            thin_volume_into(c.volume.bytes.data(), into.bytes.data(), into.M, into.N, into.P, &into_passes);
            use_all_processors();
            ASSERT_EQ(fast.volume.bytes, expected.volume.bytes);
            EXPECT_EQ(fast.passes, expected.passes);
            ASSERT_EQ(wide.bytes, expected.volume.bytes);
            ASSERT_EQ(into.bytes, expected.volume.bytes);
            EXPECT_EQ(into_passes, expected.passes);
        }
    }
}

TEST(Thinning, PreservesTopology) {
    for (const auto& [name, input] : varied_volumes()) {
        SCOPED_TRACE(name);
        const Volume output = thin_fast(input).volume;
        EXPECT_EQ(components(output, true), components(input, true));
        EXPECT_EQ(components(output, false), components(input, false));
    }
}

TEST(Thinning, AcceptsNonzeroBytesOtherThanOneAsObject) {
    Volume ones = blobs(12, 12, 12, 0.5, 9);
    Volume mixed = ones;
    for (size_t x = 0; x < mixed.bytes.size(); ++x) mixed.bytes[x] *= static_cast<unsigned char>(1 + x % 250);
    EXPECT_EQ(thin_fast(mixed).volume.bytes, thin_fast(ones).volume.bytes);
}

// A volume of more than 2^31 voxels, where 32-bit signed index arithmetic
// would overflow: an object at its far end thins as it does in a small
// volume. Pages that are never written take no memory.
TEST(Thinning, VolumesBeyondThirtyOneBitIndices) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "scanning gigabytes of sparse mapping is too slow under the sanitizers";
#endif

    Volume small(5, 6, 7);
    fill_box(small, 1, 3, 1, 4, 1, 5);
    const Thinned expected = thin_fast(small);
    const int M = 2048, N = 2048, P = 513;
    const size_t slice = static_cast<size_t>(M) * N, bytes = slice * P;
    void* mapping = map_zeroed(bytes);
    ASSERT_NE(mapping, nullptr);
    unsigned char* volume = static_cast<unsigned char*>(mapping);
    // The small volume's block (rows 1..3, columns 1..4, slices 1..5) moved to
    // rows 2000.., columns 100.., slices P - 6.., plus an outer-layer voxel on
    // the last slice.
    const auto index = [&](int r, int c, int s) {
        return r + 1999 + (c + 99) * static_cast<size_t>(M) + (s + P - 7) * slice;
    };
    for (int s = 1; s <= 5; ++s)
        for (int c = 1; c <= 4; ++c)
            for (int r = 1; r <= 3; ++r) volume[index(r, c, s)] = 1;
    volume[5 + 7 * static_cast<size_t>(M) + (P - 1) * slice] = 1;

    std::vector<int64_t> passes;
    thinVolume(volume, M, N, P, &passes);
    EXPECT_EQ(passes, expected.passes);
    for (const auto& p : object_positions(expected.volume)) EXPECT_EQ(volume[index(p[0] - 1, p[1] - 1, p[2] - 1)], 1);
    size_t objects = 0;
    for (size_t x = slice * (P - 8); x < bytes; ++x) objects += volume[x];
    EXPECT_EQ(objects, expected.volume.count() + 1);
    unmap_zeroed(mapping, bytes);
}
