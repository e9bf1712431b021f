#include "volkit/offsets/offsets.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cancellation.hpp"
#include "lanes.hpp"
#include "offsets_levels.hpp"
#include "quiet_nan.hpp"
#include "streaming.hpp"

namespace volkit {
namespace {

// q - p, any NaN made the quiet NaN: x86 keeps the first operand's NaN and
// makes a fresh negative one for inf - inf. The lanes of a vector subtract
// each on their own, rounded as the scalar subtraction, so every width gives
// the same bits.
inline double difference(double q, double p) { return with_quiet_nan(q - p); }

template <class V>
VOLKIT_ALWAYS_INLINE void differences(double q, const double* p, V& out) {
    V pv;
    std::memcpy(&pv, p, sizeof pv);
    const V d = q - pv;
    out = select_lanes(d == d, d, quiet_nan());
}

// Column j of both outputs: dx[i] = qx - px[i] and dy[i] = qy - py[i]. The
// two columns are written side by side: two streams of stores keep more of
// the memory busy than one, which measured about a tenth faster than one
// column after the other (AMD EPYC, 20000x2000) and never slower.
template <class V, bool Streaming>
VOLKIT_ALWAYS_INLINE void column_pair(double* dx, double* dy, const double* px, const double* py, double qx,
                                      double qy, size_t m) {
    constexpr size_t kWidth = sizeof(V) / sizeof(double);
    // Streaming stores start on a cache line: each column's doubles before
    // its first line boundary go one by one (doubles are at least 8-aligned).
    size_t head_x = 0, head_y = 0;
    if (Streaming) {
        head_x = std::min(m, elements_before_line(dx));
        head_y = std::min(m, elements_before_line(dy));
        for (size_t i = 0; i < head_x; ++i) dx[i] = difference(qx, px[i]);
        for (size_t i = 0; i < head_y; ++i) dy[i] = difference(qy, py[i]);
    }
    const size_t both = m - std::max(head_x, head_y);
    size_t k = 0;
    for (; k + kWidth <= both; k += kWidth) {
        V d;
        differences(qx, px + head_x + k, d);
        store_lanes<Streaming>(dx + head_x + k, d);
        differences(qy, py + head_y + k, d);
        store_lanes<Streaming>(dy + head_y + k, d);
    }
    for (size_t i = head_x + k; i < m; ++i) dx[i] = difference(qx, px[i]);
    for (size_t i = head_y + k; i < m; ++i) dy[i] = difference(qy, py[i]);
}

template <class V>
VOLKIT_ALWAYS_INLINE void all_columns(double* dx, double* dy, const double* p, const double* q, size_t m, size_t n) {
    // Columns stop at a cancellation; the caller then throws.
    const CancelCheck cancel;
    // Outputs past the caches go around them, sparing the read for
    // ownership of every line.
    if (streams_output(2 * m * n * sizeof(double))) {
        for (size_t j = 0; j < n && !cancel.requested(); ++j) {
            column_pair<V, true>(dx + j * m, dy + j * m, p, p + m, q[j], q[j + n], m);
        }
        drain_streaming_stores();
    } else {
        for (size_t j = 0; j < n && !cancel.requested(); ++j) {
            column_pair<V, false>(dx + j * m, dy + j * m, p, p + m, q[j], q[j + n], m);
        }
    }
}

void columns_sse2(double* dx, double* dy, const double* p, const double* q, size_t m, size_t n) {
    all_columns<LaneVector<double, 2>>(dx, dy, p, q, m, n);
}

VOLKIT_TARGET_AVX2 void columns_avx2(double* dx, double* dy, const double* p, const double* q, size_t m, size_t n) {
    all_columns<LaneVector<double, 4>>(dx, dy, p, q, m, n);
}

VOLKIT_TARGET_AVX512 void columns_avx512(double* dx, double* dy, const double* p, const double* q, size_t m,
                                         size_t n) {
    all_columns<LaneVector<double, 8>>(dx, dy, p, q, m, n);
}

using Columns = void (*)(double*, double*, const double*, const double*, size_t, size_t);

}  // namespace

void pairwise_offsets_on(SimdLevel level, double* dx, double* dy, const double* p, const double* q, int32_t m,
                         int32_t n) {
    if (m <= 0 || n <= 0) return;
    pick_simd_kernel<Columns>(level, columns_sse2, columns_avx2, columns_avx512)(dx, dy, p, q, static_cast<size_t>(m),
                                                                                 static_cast<size_t>(n));
    CancelCheck().poll();
}

}  // namespace volkit

void calcDiffMatrix(double* dx, double* dy, const double* p, const double* q, int32_t m, int32_t n) {
    volkit::pairwise_offsets_on(volkit::widest_simd_level(), dx, dy, p, q, m, n);
}
