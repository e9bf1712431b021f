#include "volkit/offsets/offsets.hpp"

#include <cstddef>
#include <cstdint>

#include "quiet_nan.hpp"
#include "simd.hpp"
#include "streaming.hpp"

#ifdef VOLKIT_SSE2
#include <emmintrin.h>
#endif

namespace {

// q - p, any NaN made the quiet NaN: x86 keeps the first operand's NaN and
// makes a fresh negative one for inf - inf.
inline double difference(double q, double p) { return volkit::with_quiet_nan(q - p); }

#ifdef VOLKIT_SSE2
// The same for two lanes.
inline __m128d difference(__m128d q, const double* p) {
    const __m128d d = _mm_sub_pd(q, _mm_loadu_pd(p));
    const __m128d nan_lanes = _mm_cmpunord_pd(d, d);
    return _mm_or_pd(_mm_andnot_pd(nan_lanes, d), _mm_and_pd(nan_lanes, _mm_set1_pd(volkit::quiet_nan())));
}
#endif

// One output column: out[i] = q - p[i]. SSE2 subtraction rounds exactly as the
// scalar one, so the vector and the plain paths give the same bits.
template <bool Streaming>
void column(double* out, const double* p, double q, size_t m) {
    size_t i = 0;
#ifdef VOLKIT_SSE2
    // Streaming stores need 16-byte alignment; doubles are at least 8-aligned.
    if (Streaming && (reinterpret_cast<uintptr_t>(out) & 15) != 0 && m > 0) {
        out[0] = difference(q, p[0]);
        i = 1;
    }
    const __m128d qv = _mm_set1_pd(q);
    for (; i + 4 <= m; i += 4) {
        const __m128d a = difference(qv, p + i);
        const __m128d b = difference(qv, p + i + 2);
        if (Streaming) {
            _mm_stream_pd(out + i, a);
            _mm_stream_pd(out + i + 2, b);
        } else {
            _mm_storeu_pd(out + i, a);
            _mm_storeu_pd(out + i + 2, b);
        }
    }
#endif
    for (; i < m; ++i) out[i] = difference(q, p[i]);
}

#ifdef VOLKIT_SSE2
// Both output columns of one point of Q, written side by side with streaming
// stores; dx and dy share their alignment here.
void column_pair(double* dx, double* dy, const double* p, double qx, double qy, size_t m) {
    size_t i = 0;
    if ((reinterpret_cast<uintptr_t>(dx) & 15) != 0 && m > 0) {
        dx[0] = difference(qx, p[0]);
        dy[0] = difference(qy, p[m]);
        i = 1;
    }
    const __m128d xv = _mm_set1_pd(qx);
    const __m128d yv = _mm_set1_pd(qy);
    for (; i + 4 <= m; i += 4) {
        _mm_stream_pd(dx + i, difference(xv, p + i));
        _mm_stream_pd(dx + i + 2, difference(xv, p + i + 2));
        _mm_stream_pd(dy + i, difference(yv, p + m + i));
        _mm_stream_pd(dy + i + 2, difference(yv, p + m + i + 2));
    }
    for (; i < m; ++i) {
        dx[i] = difference(qx, p[i]);
        dy[i] = difference(qy, p[i + m]);
    }
}
#endif

template <bool Streaming>
void all_columns(double* dx, double* dy, const double* p, const double* q, size_t m, size_t n) {
#ifdef VOLKIT_SSE2
    const bool paired = Streaming && ((reinterpret_cast<uintptr_t>(dx) ^ reinterpret_cast<uintptr_t>(dy)) & 15) == 0;
#endif
    for (size_t j = 0; j < n; ++j) {
        const double qx = q[j];
        const double qy = q[j + n];
#ifdef VOLKIT_SSE2
        if (paired) {
            column_pair(dx + j * m, dy + j * m, p, qx, qy, m);
            continue;
        }
#endif
        column<Streaming>(dx + j * m, p, qx, m);
        column<Streaming>(dy + j * m, p + m, qy, m);
    }
    if (Streaming) volkit::drain_streaming_stores();
}

}  // namespace

void calcDiffMatrix(double* dx, double* dy, const double* p, const double* q, int32_t m, int32_t n) {
    if (m <= 0 || n <= 0) return;
    const size_t rows = static_cast<size_t>(m);
    const size_t cols = static_cast<size_t>(n);
    if (volkit::streams_output(2 * rows * cols * sizeof(double))) {
        all_columns<true>(dx, dy, p, q, rows, cols);
    } else {
        all_columns<false>(dx, dy, p, q, rows, cols);
    }
}
