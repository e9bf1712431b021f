#include "exact_exp.hpp"

#include <algorithm>
#include <cstring>

#include "bit_cast.hpp"
#include "double_double.hpp"
#include "exact_exp_tables.hpp"
#include "fixed_point.hpp"
#include "quiet_nan.hpp"
#include "ziv_block.hpp"

namespace volkit {

namespace {

namespace tables = exact_exp_tables;
using namespace double_double;
using namespace fixed_point;

// --- Fast path -------------------------------------------------------------
//
// x = n ln2/128 + r with n = 128 m + j, |r| <= ln2/256 (1 + 2^-40), so
// e^x = 2^m * 2^(j/128) * e^r. Error analysis (relative, |r| < 2^-8.52):
// - Reduction: x - n*kStep1 is exact (Sterbenz), n*kStep1 and n*kStep2 are
//   exact (|n| < 2^18, steps of 35 bits), the two-sum is exact; only the
//   rounding of n*kStep3 and the truncation of ln2/128 to three pieces remain:
//   |rh + rl - r| < 2^-110.
// - e^rh = 1 + rh + q + O(rh^7/7!): the Taylor terms to degree 6, truncation
//   < 2^-72.0; q = rh^2 (1/2 + rh/6 + ... + rh^4/720) is about rh^2/2 < 2^-18
//   and carries at most 3.3 rounding errors of 2^-53: < 2^-69.3.
//   e^(rh+rl) = e^rh (1 + rl + ...) adds rl + rh*rl; what is left is < 2^-120.
// - 1 + s with s = rh + q + rl + rh*rl as a double-double: rounding < 2^-110.
// - 2^(j/128) as a double-double: < 2^-106; the product (Th + Tl)(1 + s) by an
//   exact Dekker product Th*s_hi and the small terms in double: < 2^-104.
// Altogether |yh + yl - e^x 2^-m| < 2^-68.9 * e^x 2^-m; the rounding test
// uses the bound 2^-68 (1 + 2^-10). So about one argument in 2^15 goes to the
// accurate path.
constexpr double kRoundingBound = 0x1.004p-68;

// Arguments whose results are normal and finite with margin: the scale 2^m is
// a normal double from 2^-1022 to 2^1023 and multiplying by it is exact.
constexpr double kFastMin = -708.0;
constexpr double kFastMax = 709.7;

// 1.5 * 2^52: adding it rounds a double of magnitude below 2^51 to an integer.
constexpr double kShifter = 0x1.8p52;

// e^x when the fast path settles it; `unsettled` is all ones (and the result
// meaningless) for arguments outside [kFastMin, kFastMax], NaN included, and
// for those that fail the rounding test. Written without branches, so that a
// loop over it vectorises.
VOLKIT_ALWAYS_INLINE double exp_fast(double x, uint64_t& unsettled) {
    const double shifted = x * tables::kInvStep + kShifter;
    const double nd = shifted - kShifter;
    const uint64_t n = bits_of(shifted) - bits_of(kShifter);  // two's complement
    const uint64_t j = n & ((1u << tables::kTableBits) - 1);
    // (n - j) / 128 = m, moved into the exponent field of a double.
    const double scale = from_bits<double>(((n - j) << (52 - tables::kTableBits)) + (uint64_t{1023} << 52));

    const double t = x - nd * tables::kStep1;
    const DoubleDouble rr = two_sum(t, -(nd * tables::kStep2));
    const double rh = rr.hi;
    const double rl = rr.lo - nd * tables::kStep3;

    const double poly =
        0.5 + rh * (1.0 / 6 + rh * (1.0 / 24 + rh * (1.0 / 120 + rh * (1.0 / 720))));
    const double q = (rh * rh) * poly;
    const DoubleDouble s = fast_two_sum(rh, q);
    const double s_lo = s.lo + (rl + rh * rl);

    const double th = tables::kPow2Hi[j];
    const double tl = tables::kPow2Lo[j];
    const DoubleDouble p = two_product(th, s.hi);
    const double lo = tl + (p.lo + (th * s_lo + tl * s.hi));
    const DoubleDouble y = fast_two_sum(th, p.hi);
    const DoubleDouble z = fast_two_sum(y.hi, y.lo + lo);

    // The exact value lies within z.hi * bound of z.hi + z.lo: if both ends of
    // that interval round to the same double, so does the exact value.
    const double margin = z.hi * kRoundingBound;
    const bool settled = (z.hi + (z.lo + margin)) == (z.hi + (z.lo - margin));
    // Bitwise, not &&: a branch would stop the loop from vectorising.
    const bool fast = settled & (x >= kFastMin) & (x <= kFastMax);
    unsettled = static_cast<uint64_t>(fast) - 1;
    return z.hi * scale;
}

// --- Accurate path ---------------------------------------------------------
//
// In the fixed point of fixed_point.hpp; the result is rounded once,
// directly to its double (subnormal or not), and the precision doubles until
// the rounding is decided.

// r = x - k ln 2 in [0, ln 2) at `words` words, and k = floor(x / ln 2):
// first estimated, then corrected.
inline Fixed reduce_by_ln2(double x, int words, long& k) {
    const bool negative = x < 0;
    const Fixed ax = magnitude_of(x, words);
    k = static_cast<long>(x * 1.4426950408889634);
    if (x < 0) k -= 1;
    const Fixed ln2 = ln2_times(1, words);
    for (;;) {
        const Fixed k_ln2 = ln2_times(static_cast<uint64_t>(k < 0 ? -k : k), words);
        // r = x - k ln2 = positive part - negative part.
        Fixed plus, minus;
        if (!negative) add_to(plus, ax, words);
        if (negative) add_to(minus, ax, words);
        if (k < 0) add_to(plus, k_ln2, words);
        if (k > 0) add_to(minus, k_ln2, words);
        if (less(plus, minus, words)) {
            --k;
            continue;
        }
        const Fixed r = difference(plus, minus, words);
        if (!less(r, ln2, words)) {
            ++k;
            continue;
        }
        return r;
    }
}

// |S - e^r| < 2^kErrorBits ulps of the fraction for the S of exp_series:
// < 2^11 ulps from ln 2 k, about 2 per term.
constexpr int kErrorBits = 14;

// S 2^k rounded to nearest, or false when S, within 2^kErrorBits ulps,
// cannot decide the rounding.
inline bool round_scaled(const Fixed& sum, long k, int words, double& result) {
    // Keep p fraction bits: 52 for a normal result, fewer in the subnormals.
    const long p = k >= -1022 ? 52 : 1074 + k;
    if (p <= -2) {  // below half the smallest subnormal
        result = 0;
        return true;
    }
    if (p == -1) {  // S/2 in (1/2, 1): the smallest subnormal
        result = power_of_two(-1074);
        return true;
    }
    // Shift S left by p bits: the integer word then holds the kept bits.
    Fixed shifted;
    for (int i = 0; i <= words; ++i) {
        shifted.w[i] = p == 0 ? sum.w[i] : (sum.w[i] << p) | (i > 0 ? sum.w[i - 1] >> (64 - p) : 0);
    }
    const bool upper_half = (shifted.w[words - 1] >> 63) != 0;
    // The exact fraction may lie within 2^(kErrorBits + p) ulps of one half.
    const int low = kErrorBits + 1 + static_cast<int>(p);
    if (bits_all(shifted, low, 64 * words - 1, !upper_half)) return false;
    const uint64_t q = shifted.w[words] + (upper_half ? 1 : 0);
    // Exact, or +inf past the largest double.
    result = static_cast<double>(q) * power_of_two(static_cast<int>(k - p));
    return true;
}

// e^x rounded to nearest at `words` words of precision, or false when the
// precision cannot decide the rounding. For 2^-60 <= |x|, -745.2 <= x <= 709.8.
bool exp_fixed(double x, int words, double& result) {
    long k = 0;
    const Fixed r = reduce_by_ln2(x, words, k);
    return round_scaled(exp_series(r, words), k, words, result);
}

double exp_accurate(double x) {
    if (x != x) return quiet_nan();
    if (x > 709.79) return from_bits<double>(0x7FF0000000000000ull);  // > ln(2^1024), +inf too
    if (x < -745.2) return 0;                                   // < ln(2^-1075), -inf too
    // e^x lies strictly between 1 - 2^-60 and 1 + 2^-59: 1 is the nearest.
    if (x > -0x1p-60 && x < 0x1p-60) return 1;
    double result = 0;
    for (int words = 3;; words = std::min(2 * words, kMaxWords)) {
        // No double is known to need more than about 2^-160 of accuracy.
        if (exp_fixed(x, words, result) || words == kMaxWords) return result;
    }
}

using ExpBlock = void (*)(const double*, double*, int32_t);

void exp_block_sse2(const double* in, double* out, int32_t count) {
    ziv_block<exp_fast, exp_accurate>(in, out, count);
}

VOLKIT_TARGET_AVX2 void exp_block_avx2(const double* in, double* out, int32_t count) {
    ziv_block<exp_fast, exp_accurate>(in, out, count);
}

VOLKIT_TARGET_AVX512 void exp_block_avx512(const double* in, double* out, int32_t count) {
    ziv_block<exp_fast, exp_accurate>(in, out, count);
}

}  // namespace

double exact_exp(double x) { return ziv_one<exp_fast, exp_accurate>(x); }

double exact_exp_accurate(double x) { return exp_accurate(x); }

bool exact_exp_fast_path_settles(double x) { return ziv_fast_path_settles<exp_fast>(x); }

void exact_exp_block(SimdLevel level, const double* in, double* out, int32_t count) {
    pick_simd_kernel<ExpBlock>(level, exp_block_sse2, exp_block_avx2, exp_block_avx512)(in, out, count);
}

}  // namespace volkit
