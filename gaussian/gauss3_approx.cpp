#include "volkit/gaussian/gauss3_approx.hpp"

#include <cstdint>
#include <cstring>

#include "exponent_lanes.hpp"
#include "fast_exp.hpp"
#include "lane_tests.hpp"
#include "quiet_nan.hpp"
#include "simd_level.hpp"
#include "simd_variants.hpp"
#include "volkit/gaussian/gauss3.hpp"

namespace volkit {
namespace {

// The exponent argument divides twice per sample, and the divider's
// throughput bounds the whole kernel. Only its value rounded to float is
// used, so products with the reciprocals of the squared widths serve where
// they round to the same float as the quotients:
// - with inverse = RN(1 / w) and p = RN(v * inverse), |p - v/w| <= 2u (v/w)
//   (u = 2^-53), and RN(v / w) is within u; both terms are >= 0, so the two
//   arguments, each rounded once more, differ by at most 5u (1 + 2u) |e|:
//   less than 8 ulps of the double e, or 16 across a power of two;
// - the float nearest to e is the same for every double within that distance
//   unless e lies near a midpoint between two floats, where bits 0..28 of
//   its significand are near 2^28 (powers of two are floats, so crossing one
//   changes nothing), or e is outside the normal range of floats.
// A group of lanes takes the products when every lane is about 64 ulps or more
// from a midpoint and 2^-120 <= |e| <= 2^120; otherwise (also for NaN and
// infinities) its samples go one by one through gauss3_exponent, which is
// rare enough not to cost. A call whose squared widths or their reciprocals
// are not positive normal doubles divides throughout.
constexpr uint64_t kMidpoint = uint64_t{1} << 28;
constexpr uint64_t kMidpointMargin = 64;
constexpr uint64_t kSignBit64 = uint64_t{1} << 63;

template <int W>
VOLKIT_ALWAYS_INLINE bool same_float_as_quotients(const typename Lanes<W>::Doubles& argument) {
    using Words = LaneVector<uint64_t, W>;
    const Words bits = reinterpret_lanes<Words>(argument);
    Words outside_range;
    mark_outside(bits & ~kSignBit64, 0x3870000000000000ull, 0x4770000000000000ull, outside_range);  // 2^-120, 2^120
    // Bits 0..28 less the midpoint's lower margin, modulo 2^29: below twice
    // the margin near a midpoint, where the difference to that has its sign set.
    const Words from_margin = (bits + (kMidpoint + kMidpointMargin)) & ((kMidpoint << 1) - 1);
    return (or_of_lanes(outside_range | (from_margin - 2 * kMidpointMargin)) & kSignBit64) == 0;
}

// inverse = RN(1 / w); true when w and inverse are positive normal doubles.
inline bool normal_reciprocal(double w, double& inverse) {
    inverse = 1.0 / w;
    return w >= 0x1p-1022 && w <= 0x1.fffffffffffffp+1023 && inverse >= 0x1p-1022 && inverse <= 0x1.fffffffffffffp+1023;
}

// Samples i … i+W-1: the exponent argument of every lane by the same steps
// as gauss3_exponent (with the squared widths, the same values, computed once
// per call; or by the products with their reciprocals, lateral and axial),
// rounded to float, fast_exp, widened back. False, with nothing written,
// where the products may round to another float than the quotients.
template <int W, bool Products>
VOLKIT_ALWAYS_INLINE bool approx_lanes(const double* x, const double* y, const double* z, double cx, double cy,
                                       double cz, double lateral, double axial, double* out) {
    using Doubles = typename Lanes<W>::Doubles;
    using Floats = typename Lanes<W>::Floats;
    Doubles argument;
    exponent_lanes<W, !Products>(x, y, z, cx, cy, cz, lateral, axial, argument);
    if (Products && !same_float_as_quotients<W>(argument)) return false;
    const Floats e = convert_lanes<Floats>(argument);
    Floats value;
    fast_exp_lanes<W>(e, value);
    // Any NaN becomes the quiet NaN 0x7FC00000 (0x7FF8000000000000 once
    // widened), by a mask on the bits of the floats, which fill one register:
    // a ?: on the doubles is split into scalar code. Products were taken
    // only where every argument is finite, so there is no NaN then.
    if (!Products) {
        using Masks = decltype(value == value);
        const Masks keep = value == value;
        Masks bits;
        std::memcpy(&bits, &value, sizeof bits);
        bits = (bits & keep) | (~keep & 0x7FC00000);
        std::memcpy(&value, &bits, sizeof value);
    }
    const Doubles widened = convert_lanes<Doubles>(value);
    std::memcpy(out, &widened, sizeof widened);
    return true;
}

// Plain stores, also for outputs past the caches: streaming stores would
// spare the read for ownership of each output line, but beside the three
// input streams they measured about a fifth slower on AMD Zen 5, whether
// the memory was busy or not.
template <int W, bool Products>
VOLKIT_ALWAYS_INLINE void approx_rows(const double* x, const double* y, const double* z, double cx, double cy,
                                      double cz, double lateral, double axial, int32_t m, double* out) {
    auto one = [&](int32_t i) {
        const float e = static_cast<float>(gauss3_exponent(x[i], y[i], z[i], cx, cy, cz, lateral, axial));
        out[i] = volkit::with_quiet_nan(static_cast<double>(fast_exp(e)));
    };
    // The squared widths, or their reciprocals.
    double lateral_factor = lateral * lateral, axial_factor = axial * axial;
    if (Products &&
        (!normal_reciprocal(lateral * lateral, lateral_factor) || !normal_reciprocal(axial * axial, axial_factor))) {
        return approx_rows<W, false>(x, y, z, cx, cy, cz, lateral, axial, m, out);
    }
    int32_t i = 0;
    for (; i <= m - W; i += W) {
        if (!approx_lanes<W, Products>(x + i, y + i, z + i, cx, cy, cz, lateral_factor, axial_factor, out + i)) {
            for (int k = 0; k < W; ++k) one(i + k);
        }
    }
    for (; i < m; ++i) one(i);
}

template <int W, bool Products>
VOLKIT_ALWAYS_INLINE void approx_rows(const double* x, const double* y, const double* z, const double* c,
                                      const double* sxy, const double* sz, int32_t m, double* out) {
    if (m <= 0) return;
    approx_rows<W, Products>(x, y, z, c[0], c[1], c[2], *sxy, *sz, m, out);
}

// Four samples fill one SSE2 register of floats (two of doubles).
void rows_sse2(const double* x, const double* y, const double* z, const double* c, const double* sxy, const double* sz,
               int32_t m, double* out) {
    approx_rows<4, false>(x, y, z, c, sxy, sz, m, out);
}

// Wider paths for CPUs that have them. Only the register width changes: no
// fused multiply-add is enabled, and each lane's operations are the same.
// The products in place of the quotients pay on AVX-512 only: narrower, the
// compiler spills the lane tests, and the kernel ends up slower.
VOLKIT_TARGET_AVX2 void rows_avx2(const double* x, const double* y, const double* z, const double* c, const double* sxy,
                                  const double* sz, int32_t m, double* out) {
    approx_rows<8, false>(x, y, z, c, sxy, sz, m, out);
}

VOLKIT_TARGET_AVX512 void rows_avx512(const double* x, const double* y, const double* z, const double* c,
                                      const double* sxy, const double* sz, int32_t m, double* out) {
    approx_rows<16, true>(x, y, z, c, sxy, sz, m, out);
}

using Rows = void (*)(const double*, const double*, const double*, const double*, const double*, const double*, int32_t,
                      double*);

Rows rows_for(SimdLevel level) { return pick_simd_kernel<Rows>(level, rows_sse2, rows_avx2, rows_avx512); }

}  // namespace

void gauss3_eval_approx_rows_on(SimdLevel level, const double* x, const double* y, const double* z, const double* c,
                                const double* sxy, const double* sz, int32_t m, double* out) {
    rows_for(level)(x, y, z, c, sxy, sz, m, out);
}

}  // namespace volkit

void gauss3_eval_approx_rows(const double* x, const double* y, const double* z, const double* c, const double* sxy,
                             const double* sz, int32_t m, double* out) {
    static const volkit::Rows rows = volkit::rows_for(volkit::widest_simd_level());
    rows(x, y, z, c, sxy, sz, m, out);
}
