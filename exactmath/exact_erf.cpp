#include "exact_erf.hpp"

#include <algorithm>

#include "bit_cast.hpp"
#include "double_double.hpp"
#include "exact_erf_tables.hpp"
#include "fixed_point.hpp"
#include "quiet_nan.hpp"
#include "ziv_block.hpp"

namespace volkit {

namespace {

namespace tables = exact_erf_tables;
using namespace double_double;
using namespace fixed_point;

constexpr uint64_t kSignBit = uint64_t{1} << 63;

// --- Fast path -------------------------------------------------------------
//
// On interval k = 16|x| rounded to nearest, erf(|x|) = sum a_n h^n with
// h = |x| - k/16 exact (|h| <= 1/32; Sterbenz from k = 1 on), the Taylor
// series at k/16 to degree 12. a_4.. by Horner in double, then a_3..a_0 by
// Horner in double-double (exact Dekker products and two-sums). The
// generator bounds, per interval, the truncation and the rounding errors
// (2^-53 per stored coefficient and per operation of the double steps,
// weighted by |a_n| |h|^n; 2^-100 of the double-double terms) relative to the
// smallest erf on the interval: < 2^-68.57. The rounding test uses 2^-68.4.
// |x| < 2^-900 goes to the accurate path, so that no product of the
// double-double steps that matters underflows.
constexpr double kRoundingBound = 0x1.84p-69;
constexpr double kTiny = 0x1p-900;

// All ones when `condition` holds, else zero.
VOLKIT_ALWAYS_INLINE uint64_t mask_of(bool condition) { return uint64_t{0} - static_cast<uint64_t>(condition); }

// 1.5 * 2^52: adding it rounds a double of magnitude below 2^51 to an integer.
constexpr double kShifter = 0x1.8p52;

// p[First] + h p[First + 1] + ... + h^(Last - First) p[Last] for the
// coefficients p from kPoly[row] on, by Horner in double, written out (a
// loop would keep the block loop from vectorising).
template <int First, int Last>
VOLKIT_ALWAYS_INLINE double horner(uint64_t row, double h) {
    if constexpr (First == Last) {
        return tables::kPoly[row + Last];
    } else {
        return horner<First + 1, Last>(row, h) * h + tables::kPoly[row + First];
    }
}

// hi + lo = (t.hi + t.lo) h + (a_hi + a_lo), to about 2^-104, for the
// coefficient a_hi + a_lo at kPoly[at] and h split once for all steps; lo is
// not renormalised against hi (|lo| < 2^-51 |hi|).
VOLKIT_ALWAYS_INLINE DoubleDouble horner_step(const DoubleDouble& t, double h, const DoubleDouble& h_split,
                                              uint64_t at) {
    const double a_hi = tables::kPoly[at], a_lo = tables::kPoly[at + 1];
    const DoubleDouble p = two_product(t.hi, h, h_split);
    const DoubleDouble s = two_sum(a_hi, p.hi);
    return {s.hi, s.lo + (a_lo + (p.lo + t.lo * h))};
}

// |x| clamped below kOneFrom (NaN and |x| >= kOneFrom take the last
// interval, whose result is unused) and 16 of it rounded to an integer k by
// adding kShifter: the interval's integer is the low bits of `shifted`.
struct Reduced {
    double a, clamped, shifted;
};

VOLKIT_ALWAYS_INLINE Reduced reduce(double x) {
    // The selection is written with masks: as a conditional expression, the
    // compiler turns it into a branch, and the loop over it would not
    // vectorise.
    const double a = from_bits<double>(bits_of(x) & ~kSignBit);
    const uint64_t below_one = mask_of(a < tables::kOneFrom);
    const double clamped = from_bits<double>((bits_of(a) & below_one) | (bits_of(tables::kOneFrom) & ~below_one));
    return {a, clamped, clamped * 16.0 + kShifter};
}

// The row of kPoly for x's interval.
VOLKIT_ALWAYS_INLINE uint64_t erf_row(double x) {
    return (bits_of(reduce(x).shifted) - bits_of(kShifter)) * tables::kRow;
}

// erf(x) when the fast path settles it, row being erf_row(x); `unsettled` is
// all ones (and the result meaningless) for |x| < 2^-900, NaN and those that
// fail the rounding test. Written without branches, so that a loop over it
// vectorises.
VOLKIT_ALWAYS_INLINE double erf_fast_in_row(double x, uint64_t row, uint64_t& unsettled) {
    const uint64_t b = bits_of(x);
    const Reduced r = reduce(x);
    const double a = r.a;
    const double h = r.clamped - (r.shifted - kShifter) * 0.0625;

    static_assert(tables::kSplit == 4, "four double-double steps");
    const double q = horner<2 * tables::kSplit, tables::kDegree + tables::kSplit>(row, h);
    const DoubleDouble h_split = split(h);
    DoubleDouble t = horner_step({q, 0.0}, h, h_split, row + 6);
    t = horner_step(t, h, h_split, row + 4);
    t = horner_step(t, h, h_split, row + 2);
    t = horner_step(t, h, h_split, row);
    t = fast_two_sum(t.hi, t.lo);

    // The exact value lies within t.hi * bound of t.hi + t.lo: if both ends of
    // that interval round to the same double, so does the exact value.
    const double margin = t.hi * kRoundingBound;
    const bool settled = (t.hi + (t.lo + margin)) == (t.hi + (t.lo - margin));
    const bool one = a >= tables::kOneFrom;
    // Bitwise, not &&: a branch would stop the loop from vectorising.
    const bool fast = one | (settled & (a >= kTiny) & (a < tables::kOneFrom));
    unsettled = static_cast<uint64_t>(fast) - 1;
    const uint64_t one_mask = mask_of(one);
    return from_bits<double>((bits_of(t.hi) & ~one_mask) | (bits_of(1.0) & one_mask) | (b & kSignBit));
}

VOLKIT_ALWAYS_INLINE double erf_fast(double x, uint64_t& unsettled) {
    return erf_fast_in_row(x, erf_row(x), unsettled);
}

// --- Accurate path ---------------------------------------------------------
//
// In the fixed point of fixed_point.hpp: erf(a) = a F(a) for a = |x| with
// F(a) = (2/sqrt(pi)) e^-a^2 sum_n (2a^2)^n / (1 3 5 ... (2n+1)), a series of
// positive terms (below 2^53 for a < 6). e^-a^2 = 2^-(k+1) e^t with
// t = (k + 1) ln 2 - a^2 in (0, ln 2]. The product of F with the 53-bit
// mantissa of a is rounded once to its double, normal or subnormal.

// |V - a F| / (a F) < 2^(kErrorBits - 64 words): about 2 ulps relative per
// term of each series (fewer than 2^9 terms each), a few for the products.
constexpr int kErrorBits = 12;

// 2/sqrt(pi) truncated to `words` fraction words.
Fixed two_over_sqrt_pi(int words) {
    Fixed c;
    for (int i = 0; i < words; ++i) c.w[i] = tables::kTwoOverSqrtPi[words - 1 - i];
    c.w[words] = 1;
    return c;
}

// erf(a) rounded to nearest for 0 < a < kOneFrom at `words` words, or false
// when the precision cannot decide the rounding.
bool erf_fixed(double a, int words, double& result) {
    const Fixed fa = magnitude_of(a, words);
    const Fixed square = product(fa, fa, words);
    const Fixed twice_square = times(square, 2, words);
    Fixed sum, term;
    sum.w[words] = 1;
    term.w[words] = 1;
    for (uint32_t n = 1; !is_zero(term, words); ++n) {
        term = product(term, twice_square, words);
        divide(term, 2 * n + 1, words);
        add_to(sum, term, words);
    }
    // k + 1 = the least multiple of ln 2 above a^2: estimated, then corrected.
    uint64_t k1 = static_cast<uint64_t>(a * a * 1.4426950408889634) + 1;
    while (k1 > 1 && less(square, ln2_times(k1 - 1, words), words)) --k1;
    while (!less(square, ln2_times(k1, words), words)) ++k1;
    const Fixed e_t = exp_series(difference(ln2_times(k1, words), square, words), words);
    // sum e^t 2^-(k+1) < 1: erf(a) / (a 2/sqrt(pi)) <= 1 and e^t > 1.
    Fixed scaled = product(sum, e_t, words);
    for (uint64_t left = k1; left > 0;) {
        const int step = static_cast<int>(std::min<uint64_t>(left, 63));
        scaled = shift_right(scaled, step, words);
        left -= static_cast<uint64_t>(step);
    }
    const Fixed f = product(scaled, two_over_sqrt_pi(words), words);
    // a = mantissa 2^exponent; a F = (mantissa F) 2^exponent.
    const uint64_t bits = bits_of(a);
    const int biased = static_cast<int>(bits >> 52);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    const uint64_t mantissa = biased == 0 ? fraction : fraction | (uint64_t{1} << 52);
    const int exponent = (biased == 0 ? 1 : biased) - 1075;
    const Fixed v = times(f, mantissa, words);
    const int error_bits = top_bit(v, words) + 1 + kErrorBits - 64 * words;
    return round_fixed(v, words, error_bits, exponent, result);
}

double erf_accurate(double x) {
    if (x != x) return quiet_nan();
    if (x == 0) return x;
    const bool negative = x < 0;
    const double a = negative ? -x : x;
    double result = 1;
    if (a < tables::kOneFrom) {
        for (int words = 3;; words = std::min(2 * words, kMaxWords)) {
            if (erf_fixed(a, words, result) || words == kMaxWords) break;
        }
    }
    return negative ? -result : result;
}

using ErfBlock = void (*)(const double*, double*, int32_t);

void erf_block_sse2(const double* in, double* out, int32_t count) {
    ziv_block_rows<erf_row, erf_fast_in_row, erf_accurate>(in, out, count);
}

VOLKIT_TARGET_AVX2 void erf_block_avx2(const double* in, double* out, int32_t count) {
    ziv_block_rows<erf_row, erf_fast_in_row, erf_accurate>(in, out, count);
}

VOLKIT_TARGET_AVX512 void erf_block_avx512(const double* in, double* out, int32_t count) {
    ziv_block_rows<erf_row, erf_fast_in_row, erf_accurate>(in, out, count);
}

}  // namespace

double exact_erf(double x) { return ziv_one<erf_fast, erf_accurate>(x); }

double exact_erf_accurate(double x) { return erf_accurate(x); }

bool exact_erf_fast_path_settles(double x) { return ziv_fast_path_settles<erf_fast>(x); }

void exact_erf_block(SimdLevel level, const double* in, double* out, int32_t count) {
    pick_simd_kernel<ErfBlock>(level, erf_block_sse2, erf_block_avx2, erf_block_avx512)(in, out, count);
}

}  // namespace volkit
