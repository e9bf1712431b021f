// The pair blocks are summed tile by tile: a tile of J components j by W
// components k (W = lanes of one vector) lives in 9*J vector registers while a
// block of samples streams by, so the output is read and written once per
// sample block instead of once per sample. Lanes run across output entries
// only; every entry still takes its terms one by one in increasing sample
// order, each term a separate multiply and add, so all instruction sets give
// the bits of the plain scalar loop.
#include <algorithm>
#include <cstring>

#include "cancellation.hpp"
#include "lanes.hpp"
#include "quiet_nan.hpp"
#include "simd_variants.hpp"
#include "work_team.hpp"
#include "volkit/gaussian/pair_blocks3.hpp"

namespace volkit {
namespace {

using Vec2 = LaneVector<double, 2>;
using Vec4 = LaneVector<double, 4>;
using Vec8 = LaneVector<double, 8>;

// Samples per block. Each output tile is loaded and stored once a block, so
// a longer block means less traffic to the output.
constexpr int64_t kBlock = 512;

// Vectors pass by reference only: by value their calling convention would
// depend on the instruction set.
template <class V>
VOLKIT_ALWAYS_INLINE void load(V& x, const double* p) {
    std::memcpy(&x, p, sizeof x);
}

template <class V>
VOLKIT_ALWAYS_INLINE void store(double* p, const V& x) {
    std::memcpy(p, &x, sizeof x);
}

// Column-major 3N x 3N output with 64-bit indices.
struct Output {
    double* k;
    int64_t ld;  // 3N
    VOLKIT_ALWAYS_INLINE double& at(int64_t row, int64_t col) const { return k[row + col * ld]; }
};

// Whether the tile of components j0 .. j0+J-1 by k0 .. k0+W-1 lies wholly
// above the diagonal and inside the matrix, as most tiles do.
template <int J, int W>
VOLKIT_ALWAYS_INLINE bool tile_is_full(int64_t j0, int64_t k0, int64_t n) {
    return j0 + J - 1 < k0 && k0 + W <= n;
}

// Loads the tile's running sums into acc: 0 in lanes outside j < k < n.
template <class V, int J>
VOLKIT_ALWAYS_INLINE void load_tile(V (&acc)[J][3][3], int64_t j0, int64_t k0, int64_t n, const Output& out) {
    constexpr int W = sizeof(V) / sizeof(double);
    alignas(64) double lanes[W];
    const bool full = tile_is_full<J, W>(j0, k0, n);
    for (int jj = 0; jj < J; ++jj) {
        const int64_t j = j0 + jj;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                if (full) {
                    for (int l = 0; l < W; ++l) lanes[l] = out.at(3 * j + r, 3 * (k0 + l) + c);
                } else {
                    for (int l = 0; l < W; ++l) {
                        const int64_t k = k0 + l;
                        lanes[l] = (j < k && k < n) ? out.at(3 * j + r, 3 * k + c) : 0.0;
                    }
                }
                load(acc[jj][r][c], lanes);
            }
        }
    }
}

// Adds the terms of samples [i0, i0 + count) to acc, one sample after the
// other. panel holds, per sample, the k-side a, u, v, w as four W-lane rows.
template <class V, int J>
VOLKIT_ALWAYS_INLINE void add_samples(V (&acc)[J][3][3], const double* panel, int64_t count, const double* const* u,
                                      const double* const* v, const double* const* w, const double* const* a,
                                      int64_t i0) {
    constexpr int W = sizeof(V) / sizeof(double);
    for (int64_t i = 0; i < count; ++i) {
        const double* p = panel + i * 4 * W;
        V ak, uk, vk, wk;
        load(ak, p);
        load(uk, p + W);
        load(vk, p + 2 * W);
        load(wk, p + 3 * W);
#if defined(__GNUC__)
#pragma GCC unroll 4
#endif
        for (int jj = 0; jj < J; ++jj) {
            const double aj = a[jj][i0 + i];
            const double doubled = aj + aj;
            const V t = ak * doubled;
            const V p0 = u[jj][i0 + i] * t;
            const V p1 = v[jj][i0 + i] * t;
            const V p2 = w[jj][i0 + i] * t;
            acc[jj][0][0] += p0 * uk;
            acc[jj][0][1] += p0 * vk;
            acc[jj][0][2] += p0 * wk;
            acc[jj][1][0] += p1 * uk;
            acc[jj][1][1] += p1 * vk;
            acc[jj][1][2] += p1 * wk;
            acc[jj][2][0] += p2 * uk;
            acc[jj][2][1] += p2 * vk;
            acc[jj][2][2] += p2 * wk;
        }
    }
}

// Stores acc back into the tile, lanes outside j < k < n left out.
template <class V, int J>
VOLKIT_ALWAYS_INLINE void store_tile(const V (&acc)[J][3][3], int64_t j0, int64_t k0, int64_t n, const Output& out) {
    constexpr int W = sizeof(V) / sizeof(double);
    alignas(64) double lanes[W];
    const bool full = tile_is_full<J, W>(j0, k0, n);
    for (int jj = 0; jj < J; ++jj) {
        const int64_t j = j0 + jj;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                store(lanes, acc[jj][r][c]);
                if (full) {
                    for (int l = 0; l < W; ++l) out.at(3 * j + r, 3 * (k0 + l) + c) = lanes[l];
                } else {
                    for (int l = 0; l < W; ++l) {
                        const int64_t k = k0 + l;
                        if (j < k && k < n) out.at(3 * j + r, 3 * k + c) = lanes[l];
                    }
                }
            }
        }
    }
}

// Sums samples [i0, i0 + count) into the tile of components j0 .. j0+J-1 by
// k0 .. k0+W-1. Lanes outside j < k < n are computed but neither read nor
// written.
template <class V, int J>
VOLKIT_ALWAYS_INLINE void sum_tile(const double* panel, int64_t count, const double* const* u, const double* const* v,
                                   const double* const* w, const double* const* a, int64_t i0, int64_t j0, int64_t k0,
                                   int64_t n, const Output& out) {
    V acc[J][3][3];
    load_tile<V, J>(acc, j0, k0, n, out);
    add_samples<V, J>(acc, panel, count, u, v, w, a, i0);
    store_tile<V, J>(acc, j0, k0, n, out);
}

// The tiles of components k0 .. k0+W-1 (one group) with every j below them.
// Sample blocks run outermost, so each entry's running sum goes through the
// blocks in sample order; within a block the k-side data are packed once
// into panel and reused by every j.
template <class V, int J>
VOLKIT_ALWAYS_INLINE void sum_group(double* panel, const double* u, const double* v, const double* w, const double* a,
                                    int64_t m, int64_t n, int64_t k0, const Output& out) {
    constexpr int W = sizeof(V) / sizeof(double);
    for (int64_t i0 = 0; i0 < m; i0 += kBlock) {
        const int64_t count = std::min(kBlock, m - i0);
        for (int64_t i = 0; i < count; ++i) {
            double* p = panel + i * 4 * W;
            for (int l = 0; l < W; ++l) {
                const int64_t k = k0 + l;
                const bool inside = k < n;
                const int64_t at = i0 + i + k * m;
                p[l] = inside ? a[at] : 0.0;
                p[W + l] = inside ? u[at] : 0.0;
                p[2 * W + l] = inside ? v[at] : 0.0;
                p[3 * W + l] = inside ? w[at] : 0.0;
            }
        }
        // Components j < the panel's last k; a j past n-1 in the last group
        // reads column n-1 and only feeds lanes that are dropped.
        const int64_t j_end = std::min(k0 + W, n) - 1;
        for (int64_t j0 = 0; j0 < j_end; j0 += J) {
            const double* uj[J];
            const double* vj[J];
            const double* wj[J];
            const double* aj[J];
            for (int jj = 0; jj < J; ++jj) {
                const int64_t column = std::min(j0 + jj, n - 1) * m;
                uj[jj] = u + column;
                vj[jj] = v + column;
                wj[jj] = w + column;
                aj[jj] = a + column;
            }
            sum_tile<V, J>(panel, count, uj, vj, wj, aj, i0, j0, k0, n, out);
        }
    }
}

// A group of components on one instruction-set level, and its width.
using Group = void (*)(double*, const double*, const double*, const double*, const double*, int64_t, int64_t, int64_t,
                       const Output&);

struct Level {
    Group group;
    int width;
};

void group_sse2(double* panel, const double* u, const double* v, const double* w, const double* a, int64_t m,
                int64_t n, int64_t k0, const Output& out) {
    sum_group<Vec2, 1>(panel, u, v, w, a, m, n, k0, out);
}

VOLKIT_TARGET_AVX2 void group_avx2(double* panel, const double* u, const double* v, const double* w, const double* a,
                                   int64_t m, int64_t n, int64_t k0, const Output& out) {
    sum_group<Vec4, 1>(panel, u, v, w, a, m, n, k0, out);
}

VOLKIT_TARGET_AVX512 void group_avx512(double* panel, const double* u, const double* v, const double* w,
                                       const double* a, int64_t m, int64_t n, int64_t k0, const Output& out) {
    sum_group<Vec8, 2>(panel, u, v, w, a, m, n, k0, out);
}

// Pair-sample terms (M times N^2) from which the upper blocks are shared out
// among threads: below that, starting them costs more than they save.
constexpr int64_t kThreadedWork = int64_t{1} << 22;

// The upper blocks. Groups write disjoint tiles and each group goes through
// all its samples on one thread, so threads share the groups out (the
// largest, of the most components j, first) without waiting for each other,
// and the thread count never changes a bit.
void sum_upper(WorkTeam& team, Level level, const double* u, const double* v, const double* w, const double* a,
               int64_t m, int64_t n, const Output& out, const CancelCheck& cancel) {
    const int64_t groups = (n - 1 + level.width - 1) / level.width;
    const auto chunks = static_cast<uint32_t>(std::min<int64_t>(groups, WorkTeam::kMaxChunks));
    team.run(chunks, [&](uint32_t chunk) {
        // kBlock samples of a, u, v, w at the widest: 128 KiB, read from the
        // near caches while every j passes over them.
        alignas(64) double panel[kBlock * 4 * 8];
        for (int64_t i = groups * chunk / chunks; i < groups * (chunk + 1) / chunks; ++i) {
            cancel.poll();
            const int64_t g = groups - 1 - i;
            level.group(panel, u, v, w, a, m, n, 1 + g * level.width, out);
        }
    });
}

// Block (k, j) = transpose of block (j, k), copied in square tiles of
// components so that both the reads and the strided writes stay in cache.
// Every NaN of both becomes the quiet NaN on the way. Each band of components
// k touches its own entries only, so threads share the bands out.
void mirror_lower(WorkTeam& team, const Output& out, int64_t n) {
    constexpr int64_t kTile = 16;
    const int64_t bands = (n + kTile - 1) / kTile;
    const auto chunks = static_cast<uint32_t>(std::min<int64_t>(bands, WorkTeam::kMaxChunks));
    team.run(chunks, [&](uint32_t chunk) {
        for (int64_t band = bands * chunk / chunks; band < bands * (chunk + 1) / chunks; ++band) {
            const int64_t kb = band * kTile;
            const int64_t k_end = std::min(kb + kTile, n);
            for (int64_t jb = 0; jb < k_end; jb += kTile) {
                for (int64_t k = std::max(kb, jb + 1); k < k_end; ++k) {
                    const int64_t j_end = std::min(jb + kTile, k);
                    for (int c = 0; c < 3; ++c) {
                        const int64_t col = 3 * k + c;
                        for (int64_t row = 3 * jb; row < 3 * j_end; ++row) {
                            const double entry = volkit::with_quiet_nan(out.at(row, col));
                            out.at(row, col) = entry;
                            out.at(col, row) = entry;
                        }
                    }
                }
            }
        }
    });
}

}  // namespace

void pair_blocks3_fill_on(SimdLevel level, const double* u, const double* v, const double* w, const double* a,
                          int64_t m, int64_t n, double* k) {
    // Without samples or pairs the zeros on entry are already the result, and
    // a large empty result is left untouched.
    if (m <= 0 || n <= 1) return;
    const Output out{k, 3 * n};
    const CancelCheck cancel;
    const int threads = m * n * n >= kThreadedWork ? WorkTeam::default_threads() : 1;
    WorkTeam::with_threads(threads, [&](WorkTeam& team) {
        sum_upper(team, pick_simd_kernel<Level>(level, {group_sse2, 2}, {group_avx2, 4}, {group_avx512, 8}), u, v, w,
                  a, m, n, out, cancel);
        mirror_lower(team, out, n);
    });
}

}  // namespace volkit

void pair_blocks3_fill(const double* u, const double* v, const double* w, const double* a, int64_t m, int64_t n,
                       double* k) {
    volkit::pair_blocks3_fill_on(volkit::widest_simd_level(), u, v, w, a, m, n, k);
}
