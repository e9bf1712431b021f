#include "fixed_math.hpp"

#include <cstdint>
#include <cstring>

#include "bit_cast.hpp"
#include "fixed_math_tables.hpp"
#include "lane_tests.hpp"
#include "lanes.hpp"
#include "quiet_nan.hpp"
#include "simd_level.hpp"

namespace volkit {

namespace {

namespace tables = fixed_math_tables;

template <int N>
double horner(const double (&coefficients)[N], double v) {
    double sum = coefficients[N - 1];
    for (int k = N - 2; k >= 0; --k) sum = sum * v + coefficients[k];
    return sum;
}

// ln(1 + f) = 2 atanh(s) = 2s + s R(s^2) with s = f / (2 + f), |s| < 0.1716;
// R's Taylor series to z^12 leaves less than 2^-60 relative.
constexpr double kLogR[12] = {2.0 / 3,  2.0 / 5,  2.0 / 7,  2.0 / 9,  2.0 / 11, 2.0 / 13,
                              2.0 / 15, 2.0 / 17, 2.0 / 19, 2.0 / 21, 2.0 / 23, 2.0 / 25};
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;  // sqrt(2) rounded to nearest

}  // namespace

double fixed_erf(double x) {
    if (x != x) return quiet_nan();
    const bool negative = x < 0;
    const double a = negative ? -x : x;
    // Near 0 by the Taylor series, written x + x Q(x^2) so that the leading
    // term carries no rounding.
    if (a < tables::kErfSmall) return x + x * horner(tables::kQ, x * x);
    if (a >= tables::kErfOne) return negative ? -1.0 : 1.0;
    // 1 - erfc(a), erfc from the piece around a: h = a - centre is exact,
    // as the centre is a multiple of 1/8 within 1/8 of a.
    int piece = static_cast<int>((a - tables::kErfSmall) / tables::kErfcStep);
    if (piece >= tables::kErfcPieces) piece = tables::kErfcPieces - 1;
    const double centre = tables::kErfSmall + (piece + 0.5) * tables::kErfcStep;
    const double result = 1.0 - horner(tables::kErfc[piece], a - centre);
    return negative ? -result : result;
}

double fixed_log(double x) {
    if (x != x || x < 0) return quiet_nan();
    if (x == 0) return -from_bits<double>(0x7FF0000000000000ull);
    if (x == from_bits<double>(0x7FF0000000000000ull)) return x;
    int e = 0;
    if (x < from_bits<double>(0x0010000000000000ull)) {  // subnormal: scale by 2^54
        x *= from_bits<double>(0x4350000000000000ull);
        e = -54;
    }
    // x = 2^e m with m in [sqrt(1/2), sqrt(2)), f = m - 1 exactly.
    const uint64_t b = bits_of(x);
    e += static_cast<int>(b >> 52) - 1023;
    double m = from_bits<double>((b & ((uint64_t{1} << 52) - 1)) | (uint64_t{1023} << 52));
    if (m > kSqrt2) {
        m *= 0.5;
        e += 1;
    }
    const double f = m - 1.0;
    // ln(1 + f) by kLogR, rearranged as f - (hfsq - s (hfsq + R)) with
    // hfsq = f^2 / 2, so that f enters last.
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double R = z * horner(kLogR, z);
    const double hfsq = 0.5 * f * f;
    const double k = e;
    return k * tables::kLn2Hi - ((hfsq - (s * (hfsq + R) + k * tables::kLn2Lo)) - f);
}

double fixed_normal_cdf(double x, double mean, double scale) { return (fixed_erf((x - mean) / scale) + 1.0) * 0.5; }

// ---- Arrays ---------------------------------------------------------------
// W values side by side (foundation/lanes.hpp): each operation is the IEEE
// operation on every lane, rounded on its own, in the order of the scalar
// functions above, so every lane has the scalar bits. A group of lanes takes
// the vector steps only when all its lanes take the same branch (a sorted
// sample has long runs of those); otherwise the lanes go through the scalar
// functions.

namespace {

constexpr uint64_t kSignBit = uint64_t{1} << 63;
constexpr uint64_t kOneBits = uint64_t{1023} << 52;
constexpr uint64_t kMinNormalBits = uint64_t{1} << 52;
constexpr uint64_t kInfinityBits = uint64_t{2047} << 52;

template <int W>
using Doubles = LaneVector<double, W>;
template <int W>
using Words = LaneVector<uint64_t, W>;

// True when lo <= w <= hi in every lane of the G vectors, bounds below 2^63.
template <int W, int G>
VOLKIT_ALWAYS_INLINE bool all_within(const Words<W> (&w)[G], uint64_t lo, uint64_t hi) {
    Words<W> outside = {}, marks;
    for (int g = 0; g < G; ++g) {
        mark_outside(w[g], lo, hi, marks);
        outside |= marks;
    }
    return (or_of_lanes(outside) & kSignBit) == 0;
}

// Lane values go by reference: these helpers are inlined into instances for
// several instruction sets, and a vector return value would have a different
// calling convention in each. G vectors go through each step together, so
// that the steps of one vector overlap the latency of the others'.
template <int W, int N, int G>
VOLKIT_ALWAYS_INLINE void horner_lanes(const double (&coefficients)[N], const Doubles<W> (&v)[G],
                                       Doubles<W> (&sum)[G]) {
    for (int g = 0; g < G; ++g) {
        for (int k = 0; k < W; ++k) sum[g][k] = coefficients[N - 1];
    }
    for (int k = N - 2; k >= 0; --k) {
        for (int g = 0; g < G; ++g) sum[g] = sum[g] * v[g] + coefficients[k];
    }
}

// fixed_erf on each lane of G vectors by vector steps, when all lanes take
// the same branch (and piece); false, with nothing settled, otherwise.
struct ErfLanes {
    static double scalar(double x) { return fixed_erf(x); }

    template <int W, int G>
    static VOLKIT_ALWAYS_INLINE bool vector(const Doubles<W> (&x)[G], Doubles<W> (&result)[G]) {
        Words<W> sign[G], magnitude[G];  // |x|, NaN above +inf
        Doubles<W> a[G], sum[G], h[G];
        for (int g = 0; g < G; ++g) {
            sign[g] = reinterpret_lanes<Words<W>>(x[g]) & kSignBit;
            magnitude[g] = reinterpret_lanes<Words<W>>(x[g]) & ~kSignBit;
            a[g] = reinterpret_lanes<Doubles<W>>(magnitude[g]);
        }
        const uint64_t small_end = bits_of(tables::kErfSmall), one_from = bits_of(tables::kErfOne);
        if (all_within<W>(magnitude, 0, small_end - 1)) {
            for (int g = 0; g < G; ++g) h[g] = x[g] * x[g];
            horner_lanes<W>(tables::kQ, h, sum);
            for (int g = 0; g < G; ++g) result[g] = x[g] + x[g] * sum[g];
            return true;
        }
        if (!all_within<W>(magnitude, small_end, one_from - 1)) {
            if (!all_within<W>(magnitude, one_from, kInfinityBits)) return false;
            for (int g = 0; g < G; ++g) result[g] = reinterpret_lanes<Doubles<W>>(sign[g] | kOneBits);
            return true;
        }
        // The scalar piece index divides by the step, a power of two, so the
        // product by its inverse is the same value.
        static_assert(tables::kErfcStep == 0.25, "the piece index multiplies by 1 / step");
        using Ints = LaneVector<int32_t, W>;
        Ints piece[G], differs = {};
        for (int g = 0; g < G; ++g) piece[g] = convert_lanes<Ints>((a[g] - tables::kErfSmall) * 4.0);
        for (int g = 0; g < G; ++g) differs |= piece[g] ^ piece[0][0];
        if (or_of_lanes(differs) != 0) return false;
        const int p = piece[0][0] < tables::kErfcPieces ? piece[0][0] : tables::kErfcPieces - 1;
        const double centre = tables::kErfSmall + (p + 0.5) * tables::kErfcStep;
        for (int g = 0; g < G; ++g) h[g] = a[g] - centre;
        horner_lanes<W>(tables::kErfc[p], h, sum);
        // The lanes are nonzero, so a set sign bit is x < 0, and 1 - erfc > 0.
        for (int g = 0; g < G; ++g) {
            result[g] = reinterpret_lanes<Doubles<W>>(reinterpret_lanes<Words<W>>(1.0 - sum[g]) | sign[g]);
        }
        return true;
    }
};

// fixed_log on each lane of G vectors by vector steps, when all lanes are
// positive, normal and finite; false, with nothing settled, otherwise.
struct LogLanes {
    static double scalar(double x) { return fixed_log(x); }

    template <int W, int G>
    static VOLKIT_ALWAYS_INLINE bool vector(const Doubles<W> (&x)[G], Doubles<W> (&result)[G]) {
        Words<W> b[G];
        for (int g = 0; g < G; ++g) b[g] = reinterpret_lanes<Words<W>>(x[g]);
        if (!all_within<W>(b, kMinNormalBits, kInfinityBits - 1)) return false;
        // No scaling, and the biased exponent is the top field. Its value as a
        // double comes from the bits of 2^52 + field.
        Doubles<W> k[G], f[G], s[G], z[G], sum[G];
        for (int g = 0; g < G; ++g) {
            Doubles<W> m = reinterpret_lanes<Doubles<W>>((b[g] & ((uint64_t{1} << 52) - 1)) | kOneBits);
            const auto halve = m > kSqrt2;
            m = select_lanes(halve, m * 0.5, m);
            const Doubles<W> field = reinterpret_lanes<Doubles<W>>((b[g] >> 52) | 0x4330000000000000ull) - 0x1p52;
            k[g] = (field - 1023.0) + reinterpret_lanes<Doubles<W>>(reinterpret_lanes<Words<W>>(halve) & kOneBits);
            f[g] = m - 1.0;
            s[g] = f[g] / (2.0 + f[g]);
            z[g] = s[g] * s[g];
        }
        horner_lanes<W>(kLogR, z, sum);
        for (int g = 0; g < G; ++g) {
            const Doubles<W> R = z[g] * sum[g];
            const Doubles<W> hfsq = 0.5 * f[g] * f[g];
            result[g] = k[g] * tables::kLn2Hi - ((hfsq - (s[g] * (hfsq + R) + k[g] * tables::kLn2Lo)) - f[g]);
        }
        return true;
    }
};

// Function on each lane of G vectors: by its vector steps when all of them
// take those together, else vector by vector, else lane by lane.
template <class Function, int W, int G>
VOLKIT_ALWAYS_INLINE void apply_lanes(const Doubles<W> (&x)[G], Doubles<W> (&result)[G]) {
    if (Function::template vector<W, G>(x, result)) return;
    if constexpr (G > 1) {
        for (int g = 0; g < G; ++g) {
            apply_lanes<Function, W, 1>(reinterpret_cast<const Doubles<W>(&)[1]>(x[g]),
                                        reinterpret_cast<Doubles<W>(&)[1]>(result[g]));
        }
    } else {
        for (int k = 0; k < W; ++k) result[0][k] = Function::scalar(x[0][k]);
    }
}

// Vectors taken through the steps together.
constexpr int kGroups = 4;

template <int W>
VOLKIT_ALWAYS_INLINE void normal_cdf_lanes(const double* x, int32_t count, double mean, double scale, double* out) {
    int32_t i = 0;
    for (; i <= count - kGroups * W; i += kGroups * W) {
        Doubles<W> v[kGroups], erf[kGroups];
        std::memcpy(&v, x + i, sizeof v);
        for (int g = 0; g < kGroups; ++g) v[g] = (v[g] - mean) / scale;
        apply_lanes<ErfLanes, W>(v, erf);
        for (int g = 0; g < kGroups; ++g) v[g] = (erf[g] + 1.0) * 0.5;
        std::memcpy(out + i, &v, sizeof v);
    }
    for (; i < count; ++i) out[i] = fixed_normal_cdf(x[i], mean, scale);
}

template <int W>
VOLKIT_ALWAYS_INLINE void log_lanes(const double* x, int32_t count, double* out) {
    int32_t i = 0;
    for (; i <= count - kGroups * W; i += kGroups * W) {
        Doubles<W> v[kGroups], log[kGroups];
        std::memcpy(&v, x + i, sizeof v);
        apply_lanes<LogLanes, W>(v, log);
        std::memcpy(out + i, &log, sizeof log);
    }
    for (; i < count; ++i) out[i] = fixed_log(x[i]);
}

using NormalCdfArray = void (*)(const double*, int32_t, double, double, double*);
using LogArray = void (*)(const double*, int32_t, double*);

// One instance per level, each vector one register of its instruction set
// (no fused multiply-add is enabled): wider vectors than the registers are
// kept in memory, and ran 1.5 to 2 times slower.
void normal_cdf_sse2(const double* x, int32_t count, double mean, double scale, double* out) {
    normal_cdf_lanes<2>(x, count, mean, scale, out);
}
VOLKIT_TARGET_AVX2 void normal_cdf_avx2(const double* x, int32_t count, double mean, double scale, double* out) {
    normal_cdf_lanes<4>(x, count, mean, scale, out);
}
VOLKIT_TARGET_AVX512 void normal_cdf_avx512(const double* x, int32_t count, double mean, double scale, double* out) {
    normal_cdf_lanes<8>(x, count, mean, scale, out);
}
void log_sse2(const double* x, int32_t count, double* out) { log_lanes<2>(x, count, out); }
VOLKIT_TARGET_AVX2 void log_avx2(const double* x, int32_t count, double* out) { log_lanes<4>(x, count, out); }
VOLKIT_TARGET_AVX512 void log_avx512(const double* x, int32_t count, double* out) { log_lanes<8>(x, count, out); }

NormalCdfArray normal_cdf_for(SimdLevel level) {
    return pick_simd_kernel<NormalCdfArray>(level, normal_cdf_sse2, normal_cdf_avx2, normal_cdf_avx512);
}

LogArray log_for(SimdLevel level) { return pick_simd_kernel<LogArray>(level, log_sse2, log_avx2, log_avx512); }

}  // namespace

void fixed_normal_cdf_array_on(SimdLevel level, const double* x, int32_t count, double mean, double scale,
                               double* out) {
    normal_cdf_for(level)(x, count, mean, scale, out);
}

void fixed_log_array_on(SimdLevel level, const double* x, int32_t count, double* out) {
    log_for(level)(x, count, out);
}

void fixed_normal_cdf_array(const double* x, int32_t count, double mean, double scale, double* out) {
    static const NormalCdfArray cdf = normal_cdf_for(widest_simd_level());
    cdf(x, count, mean, scale, out);
}

void fixed_log_array(const double* x, int32_t count, double* out) {
    static const LogArray log = log_for(widest_simd_level());
    log(x, count, out);
}

}  // namespace volkit
