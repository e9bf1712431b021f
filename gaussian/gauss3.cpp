/*
 * Evaluates the Gaussian exactly in blocks of up to 512 samples. For each block, a vectorised
 * kernel first writes the exponent arguments into out, and exact_exp_block then replaces them in
 * place with their exponentials. The exponent kernel is chosen by SIMD level once per call. Its
 * lanes and its scalar tail perform gauss3_exponent's operations in the same order, so every level
 * gives the same bits. gauss3_eval_rows passes the widest level the CPU runs.
 */
#include "volkit/gaussian/gauss3.hpp"

#include <algorithm>
#include <cstring>

#include "exact_exp.hpp"
#include "exponent_lanes.hpp"
#include "simd_level.hpp"
#include "simd_variants.hpp"

namespace volkit {
namespace {

using ExponentBlock = void (*)(const double*, const double*, const double*, double, double, double, double, double,
                               int32_t, double*);

// The exponent arguments of a block of samples, W at a time: the same IEEE
// operations on every sample, so the same bits as gauss3_exponent. The wider
// instances divide more samples per instruction; the widest the processor
// runs is chosen once.
template <int W>
VOLKIT_ALWAYS_INLINE void exponent_block(const double* x, const double* y, const double* z, double cx, double cy,
                                         double cz, double sxy, double sz, int32_t count, double* out) {
    // These are squared once per call; they are the same values gauss3_exponent squares for each
    // sample.
    const double lateral = sxy * sxy, axial = sz * sz;
    int32_t i = 0;
    // When count < W the loop is skipped. For count = 10 and W = 4, lanes cover samples 0 to 7 and
    // the tail loop covers 8 and 9.
    for (; i <= count - W; i += W) {
        LaneVector<double, W> argument;
        exponent_lanes<W, true>(x + i, y + i, z + i, cx, cy, cz, lateral, axial, argument);
        std::memcpy(out + i, &argument, sizeof argument);
    }
    // The tail passes the unsquared widths, because gauss3_exponent squares them itself.
    for (; i < count; ++i) out[i] = gauss3_exponent(x[i], y[i], z[i], cx, cy, cz, sxy, sz);
}

void exponent_block_sse2(const double* x, const double* y, const double* z, double cx, double cy, double cz, double sxy,
                         double sz, int32_t count, double* out) {
    exponent_block<2>(x, y, z, cx, cy, cz, sxy, sz, count, out);
}

VOLKIT_TARGET_AVX2 void exponent_block_avx2(const double* x, const double* y, const double* z, double cx, double cy,
                                            double cz, double sxy, double sz, int32_t count, double* out) {
    exponent_block<4>(x, y, z, cx, cy, cz, sxy, sz, count, out);
}

VOLKIT_TARGET_AVX512 void exponent_block_avx512(const double* x, const double* y, const double* z, double cx, double cy,
                                                double cz, double sxy, double sz, int32_t count, double* out) {
    exponent_block<8>(x, y, z, cx, cy, cz, sxy, sz, count, out);
}

ExponentBlock exponent_block_for(SimdLevel level) {
    return pick_simd_kernel<ExponentBlock>(level, exponent_block_sse2, exponent_block_avx2, exponent_block_avx512);
}

}  // namespace

void gauss3_eval_rows_on(SimdLevel level, const double* x, const double* y, const double* z, const double* c,
                         const double* sxy, const double* sz, int32_t m, double* out) {
    // With no samples, c, sxy and sz are never read.
    if (m <= 0) return;
    const ExponentBlock exponents = exponent_block_for(level);
    const double cx = c[0];
    const double cy = c[1];
    const double cz = c[2];
    const double lateral = *sxy;
    const double axial = *sz;
    // Exponentiate each block in place while it is still in cache.
    constexpr int32_t kBlock = 512;
    // For m = 1200 the blocks hold 512, 512 and 176 samples. out serves as the scratch space for
    // the arguments, so no buffer is needed.
    for (int32_t start = 0; start < m; start += kBlock) {
        const int32_t count = std::min(kBlock, m - start);
        double* block = out + start;
        exponents(x + start, y + start, z + start, cx, cy, cz, lateral, axial, count, block);
        // Source and destination are the same block, so each argument is overwritten by its
        // exponential while it is still cached.
        volkit::exact_exp_block(level, block, block, count);
    }
}

}  // namespace volkit

void gauss3_eval_rows(const double* x, const double* y, const double* z, const double* c, const double* sxy,
                      const double* sz, int32_t m, double* out) {
    volkit::gauss3_eval_rows_on(volkit::widest_simd_level(), x, y, z, c, sxy, sz, m, out);
}
