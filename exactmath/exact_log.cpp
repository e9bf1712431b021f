#include "exact_log.hpp"

#include <algorithm>

#include "bit_cast.hpp"
#include "double_double.hpp"
#include "exact_log_tables.hpp"
#include "fixed_point.hpp"
#include "quiet_nan.hpp"
#include "ziv_block.hpp"

namespace volkit {

namespace {

namespace tables = exact_log_tables;
using namespace double_double;
using namespace fixed_point;

constexpr uint64_t kFractionMask = (uint64_t{1} << 52) - 1;
constexpr uint64_t kOneBits = uint64_t{1023} << 52;
constexpr uint64_t kMinNormalBits = uint64_t{1} << 52;
constexpr uint64_t kInfinityBits = uint64_t{2047} << 52;

// --- Fast path -------------------------------------------------------------
//
// x = 2^e m with m in [1, 2); i = m's fraction rounded to 7 bits (0..128) and
// c = kInverse[i] ~ 1 / (1 + i/128), so r = m c - 1 has |r| < 2^-8 (1 + 2^-43).
// ln x = E ln 2 + T + ln(1 + r), with E = e (or e + 1 and T less ln 2 from
// i = 64 on, so that ln x near 1 is ln(1 + r) alone: c = 1 at i = 0 and
// c = 1/2 at i = 128, both with T = 0).
// Error analysis (L = |ln x|; L >= 2^-9 except at i = 0 and 128 with E = 0,
// where L >= |r| (1 - 2^-8)):
// - m c by an exact Dekker product, m c - 1 by Sterbenz and a two-sum:
//   r = rh + rl exactly (rl = 0 where c is 1 or 1/2).
// - E kLn2Hi is exact (42 bits times |E| < 2^11); ln 2 - kLn2Hi - kLn2Lo
//   < 2^-95 and the rounding of E kLn2Lo < 2^-84: < 2^-84 L. T as a
//   double-double: < 2^-106 L.
// - ln(1 + r) = rh - rh^2/2 + rh^3 q(rh) + rl (1 - rh + rh^2) with q the
//   series 1/3 - r/4 + ... + r^6/9: truncation < |r|^10/10 < 2^-83.3, the
//   rl terms left out < 2^-86; rh^2 is an exact product. rh^3 q < 2^-25.5
//   carries at most 4.2 rounding errors of 2^-53: < 2^-76.6 absolute, that
//   is < 2^-67.6 L (L >= 2^-9), and where L ~ |r|, (|r|^2/3) 2^-50.9 L
//   < 2^-68.5 L.
// - The sum: E kLn2Hi + T's head, rh and -rh^2/2 by exact two-sums, their
//   errors and the small terms in double: < 2^-100 L (the partial sums stay
//   below 4 L).
// Altogether |zh + zl - ln x| < 2^-67.5 L; the rounding test uses 2^-67.3.
// About one argument in 2^13 goes to the accurate path.
constexpr double kRoundingBound = 0x1.a3p-68;

// The table index i of x: its fraction rounded to kTableBits bits.
VOLKIT_ALWAYS_INLINE uint64_t log_index(double x) {
    constexpr int kIndexShift = 52 - tables::kTableBits;
    return ((bits_of(x) & kFractionMask) + (uint64_t{1} << (kIndexShift - 1))) >> kIndexShift;
}

// ln x as hi + lo for the bits b of a positive normal finite x, i being
// log_index(x).
VOLKIT_ALWAYS_INLINE DoubleDouble log_double_double(uint64_t b, uint64_t i) {
    const uint64_t field = b & kFractionMask;
    const double m = from_bits<double>(field | kOneBits);
    // The biased exponent as a double, from the bits of 2^52 + biased.
    const double biased = from_bits<double>((b >> 52) | 0x4330000000000000ull) - 0x1p52;
    const double E = (biased - 1023.0) + (i >= static_cast<uint64_t>(tables::kHalveFrom) ? 1.0 : 0.0);

    const DoubleDouble p = two_product(m, tables::kInverse[i]);
    const DoubleDouble r = two_sum(p.hi - 1.0, p.lo);
    const double rh = r.hi;
    const DoubleDouble square = two_product(rh, rh);
    const double q =
        1.0 / 3 + rh * (-0.25 + rh * (0.2 + rh * (-1.0 / 6 + rh * (1.0 / 7 + rh * (-0.125 + rh * (1.0 / 9))))));
    const double cube = square.hi * rh;

    const DoubleDouble u = fast_two_sum(E * tables::kLn2Hi, tables::kLogHi[i]);
    const DoubleDouble v = two_sum(u.hi, rh);
    const DoubleDouble w = two_sum(v.hi, -0.5 * square.hi);
    const double tail = (r.lo * ((1.0 - rh) + square.hi) - 0.5 * square.lo) + cube * q;
    const double low = ((u.lo + v.lo) + (w.lo + tables::kLogLo[i])) + (E * tables::kLn2Lo + tail);
    return fast_two_sum(w.hi, low);
}

// ln x when the fast path settles it, i being log_index(x); `unsettled` is
// all ones (and the result meaningless) for arguments that are not positive,
// normal and finite, and for those that fail the rounding test. Written
// without branches, so that a loop over it vectorises.
VOLKIT_ALWAYS_INLINE double log_fast_in_row(double x, uint64_t i, uint64_t& unsettled) {
    const uint64_t b = bits_of(x);
    const DoubleDouble z = log_double_double(b, i);
    // The exact value lies within |z.hi| * bound of z.hi + z.lo: if both ends
    // of that interval round to the same double, so does the exact value.
    const double margin = z.hi * kRoundingBound;
    const bool settled = (z.hi + (z.lo + margin)) == (z.hi + (z.lo - margin));
    // Bitwise, not &&: a branch would stop the loop from vectorising.
    const bool fast = settled & (b - kMinNormalBits < kInfinityBits - kMinNormalBits);
    unsettled = static_cast<uint64_t>(fast) - 1;
    return z.hi;
}

VOLKIT_ALWAYS_INLINE double log_fast(double x, uint64_t& unsettled) {
    return log_fast_in_row(x, log_index(x), unsettled);
}

// --- Accurate path ---------------------------------------------------------
//
// In the fixed point of fixed_point.hpp, for x = 2^e m with m in (1, 2) and
// y ~ ln m, the double nearest: ln m = y + ln z with z = m e^-y, and
// e^-y = e^t / 2 with t = ln 2 - y in (0, ln 2). z is within 2^-50 of 1, so
// ln z = ±d - d^2/2 ± ... with d = |z - 1| takes a few terms.

// |V - ln x| < 2^kErrorBits ulps of the fraction for the V of log_fixed:
// < 2^11 from e ln 2, < 2^9 from e^t, a few from the rest.
constexpr int kErrorBits = 13;

bool log_fixed(int e, double m, double y, int words, double& result) {
    Fixed plus, minus;  // ln x = plus - minus
    add_to(e >= 0 ? plus : minus, ln2_times(static_cast<uint64_t>(e >= 0 ? e : -e), words), words);
    if (m != 1.0) {
        const Fixed y_fixed = magnitude_of(y, words);
        add_to(plus, y_fixed, words);
        // m e^t = (1 + f)(1 + g) = 1 + f + g + f g for the fractions f, g.
        Fixed f = magnitude_of(m, words), g = exp_series(difference(ln2_times(1, words), y_fixed, words), words);
        f.w[words] = 0;
        g.w[words] = 0;
        Fixed excess = product(f, g, words);  // m e^t - 1
        add_to(excess, f, words);
        add_to(excess, g, words);
        Fixed one;
        one.w[words] = 1;
        // d = |m e^t - 2| / 2.
        const bool above = !less(excess, one, words);
        Fixed d = above ? difference(excess, one, words) : difference(one, excess, words);
        divide(d, 2, words);
        // ln(1 + d) = d - d^2/2 + d^3/3 - ..., ln(1 - d) = -d - d^2/2 - ...
        Fixed power = d;
        for (uint32_t n = 1; !is_zero(power, words); ++n) {
            Fixed term = power;
            divide(term, n, words);
            add_to(above && n % 2 == 1 ? plus : minus, term, words);
            power = product(power, d, words);
        }
    }
    const bool negative = less(plus, minus, words);
    const Fixed magnitude = negative ? difference(minus, plus, words) : difference(plus, minus, words);
    if (!round_fixed(magnitude, words, kErrorBits, 0, result)) {
        return false;
    }
    if (negative) result = -result;
    return true;
}

double log_accurate(double x) {
    if (x != x || x < 0) return quiet_nan();
    if (x == 0) return -from_bits<double>(kInfinityBits);
    if (x == from_bits<double>(kInfinityBits)) return x;
    if (x == 1) return 0;
    int e = 0;
    if (bits_of(x) < kMinNormalBits) {  // subnormal: scale by 2^54
        x *= 0x1p54;
        e = -54;
    }
    const uint64_t b = bits_of(x);
    e += static_cast<int>(b >> 52) - 1023;
    const double m = from_bits<double>((b & kFractionMask) | kOneBits);
    // ln m within 2^-52 of ln m: m e^-y is within 2^-50 of 1.
    const double y = log_double_double(bits_of(m), log_index(m)).hi;
    double result = 0;
    for (int words = 3;; words = std::min(2 * words, kMaxWords)) {
        if (log_fixed(e, m, y, words, result) || words == kMaxWords) return result;
    }
}

using LogBlock = void (*)(const double*, double*, int32_t);

void log_block_sse2(const double* in, double* out, int32_t count) {
    ziv_block_rows<log_index, log_fast_in_row, log_accurate>(in, out, count);
}

VOLKIT_TARGET_AVX2 void log_block_avx2(const double* in, double* out, int32_t count) {
    ziv_block_rows<log_index, log_fast_in_row, log_accurate>(in, out, count);
}

VOLKIT_TARGET_AVX512 void log_block_avx512(const double* in, double* out, int32_t count) {
    ziv_block_rows<log_index, log_fast_in_row, log_accurate>(in, out, count);
}

}  // namespace

double exact_log(double x) { return ziv_one<log_fast, log_accurate>(x); }

double exact_log_accurate(double x) { return log_accurate(x); }

bool exact_log_fast_path_settles(double x) { return ziv_fast_path_settles<log_fast>(x); }

void exact_log_block(SimdLevel level, const double* in, double* out, int32_t count) {
    pick_simd_kernel<LogBlock>(level, log_block_sse2, log_block_avx2, log_block_avx512)(in, out, count);
}

}  // namespace volkit
