#include "exact_exp.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "bit_cast.hpp"
#include "exact_exp_tables.hpp"
#include "quiet_nan.hpp"

namespace volkit {

namespace {

namespace tables = exact_exp_tables;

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

struct DoubleDouble {
    double hi, lo;
};

// hi + lo = a + b exactly, when |a| >= |b| or a = 0.
inline DoubleDouble fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// hi + lo = a + b exactly, for any a and b.
inline DoubleDouble two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// hi + lo = a * b exactly (Dekker), barring overflow and underflow.
inline DoubleDouble two_product(double a, double b) {
    constexpr double kSplitter = 0x1p27 + 1;
    const double ca = kSplitter * a;
    const double ah = ca - (ca - a);
    const double al = a - ah;
    const double cb = kSplitter * b;
    const double bh = cb - (cb - b);
    const double bl = b - bh;
    const double p = a * b;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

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
// Fixed-point numbers of `words` 64-bit fraction words and one integer word,
// least significant word first, with exact integer arithmetic; the result
// is rounded once, directly to its double (subnormal or not), and the
// precision doubles until the rounding is decided.
constexpr int kMaxWords = tables::kLn2Words - 1;

struct Fixed {
    std::array<uint64_t, kMaxWords + 1> w{};  // w[words] is the integer part
};

// a * b + c + d, which always fits 128 bits, as its low and high words.
// Built from 32-bit halves, since 32-bit targets have no 128-bit integer.
struct Wide {
    uint64_t low, high;
};

Wide multiply_add(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    constexpr uint64_t kHalf = 0xffffffffu;
    const uint64_t a0 = a & kHalf, a1 = a >> 32, b0 = b & kHalf, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t middle = (p00 >> 32) + (p01 & kHalf) + (p10 & kHalf);  // < 3 * 2^32
    Wide t{(middle << 32) | (p00 & kHalf), p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32)};
    t.low += c;
    t.high += t.low < c ? 1 : 0;
    t.low += d;
    t.high += t.low < d ? 1 : 0;
    return t;
}

void add_to(Fixed& a, const Fixed& b, int words) {
    uint64_t carry = 0;
    for (int i = 0; i <= words; ++i) {
        const Wide sum = multiply_add(a.w[i], 1, b.w[i], carry);
        a.w[i] = sum.low;
        carry = sum.high;
    }
}

// a - b, for a >= b.
Fixed difference(const Fixed& a, const Fixed& b, int words) {
    Fixed d;
    uint64_t borrow = 0;
    for (int i = 0; i <= words; ++i) {
        const uint64_t bi = b.w[i] + borrow;
        borrow = (bi < borrow || a.w[i] < bi) ? 1 : 0;
        d.w[i] = a.w[i] - bi;
    }
    return d;
}

bool less(const Fixed& a, const Fixed& b, int words) {
    for (int i = words; i >= 0; --i) {
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i];
    }
    return false;
}

bool is_zero(const Fixed& a, int words) {
    for (int i = 0; i <= words; ++i) {
        if (a.w[i] != 0) return false;
    }
    return true;
}

// a * b for a, b < 1, truncated to `words` fraction words.
Fixed product(const Fixed& a, const Fixed& b, int words) {
    std::array<uint64_t, 2 * kMaxWords + 1> full{};
    for (int i = 0; i < words; ++i) {
        uint64_t carry = 0;
        for (int k = 0; k < words; ++k) {
            const Wide t = multiply_add(a.w[i], b.w[k], full[i + k], carry);
            full[i + k] = t.low;
            carry = t.high;
        }
        full[i + words] = carry;
    }
    Fixed p;
    for (int i = 0; i < words; ++i) p.w[i] = full[i + words];
    return p;
}

// a / divisor, truncated.
void divide(Fixed& a, uint32_t divisor, int words) {
    uint64_t rest = 0;
    for (int i = words; i >= 0; --i) {
        // rest < divisor < 2^32: two 64-by-32-bit steps, one per half word.
        const uint64_t upper = (rest << 32) | (a.w[i] >> 32);
        const uint64_t lower = ((upper % divisor) << 32) | (a.w[i] & 0xffffffffu);
        a.w[i] = ((upper / divisor) << 32) | (lower / divisor);
        rest = lower % divisor;
    }
}

// ln 2 truncated to `words` fraction words, times k >= 0 (error < k 2^-64words).
Fixed ln2_times(uint64_t k, int words) {
    Fixed p;
    uint64_t carry = 0;
    for (int i = 0; i < words; ++i) {
        const Wide t = multiply_add(tables::kLn2[words - 1 - i], k, carry, 0);
        p.w[i] = t.low;
        carry = t.high;
    }
    p.w[words] = carry;
    return p;
}

// |x| exactly, for 2^-60 <= |x| < 2^10 and words >= 2.
Fixed magnitude_of(double x, int words) {
    const uint64_t b = bits_of(x) & ~(uint64_t{1} << 63);
    const int biased = static_cast<int>(b >> 52);
    const uint64_t mantissa = (b & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    // |x| = mantissa * 2^(biased - 1075); bit 0 of w[0] is worth 2^-64words.
    const int position = biased - 1075 + 64 * words;
    Fixed f;
    const int word = position / 64;
    const int shift = position % 64;
    f.w[word] = mantissa << shift;
    if (shift != 0 && word + 1 <= words) f.w[word + 1] = mantissa >> (64 - shift);
    return f;
}

// 2^e as a double, for -1074 <= e <= 1023.
double power_of_two(int e) {
    if (e >= -1022) return from_bits<double>(static_cast<uint64_t>(e + 1023) << 52);
    return from_bits<double>(uint64_t{1} << (e + 1074));
}

// True when the fraction bits below the top one, from bit `low` up, are all
// equal to `value` (bit 0 of w[0] is bit 0; the top fraction bit is
// 64 words - 1).
bool bits_all(const Fixed& f, int low, int words, bool value) {
    for (int bit = low; bit < 64 * words - 1; ++bit) {
        if (((f.w[bit / 64] >> (bit % 64)) & 1) != static_cast<uint64_t>(value)) return false;
    }
    return true;
}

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

// |S - e^r| < 2^kErrorBits ulps of the fraction for the S of exp_series.
constexpr int kErrorBits = 14;

// S = e^r for 0 <= r < ln 2 by its Taylor series; every truncation errs
// downwards, so 1 <= S < 2. Error: < 2^11 ulps from ln 2 k, about 2 per
// term.
inline Fixed exp_series(const Fixed& r, int words) {
    Fixed sum = r;
    sum.w[words] += 1;
    Fixed term = r;
    for (uint32_t i = 2; !is_zero(term, words); ++i) {
        term = product(term, r, words);
        divide(term, i, words);
        add_to(sum, term, words);
    }
    return sum;
}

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
    if (bits_all(shifted, low, words, !upper_half)) return false;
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

// Exponentiates a block: the fast path across all lanes, in a loop the
// compiler vectorises, then the accurate path for the lanes it left.
// Written over LaneVector lanes instead, it ran 1.6x slower (gauss3_eval of
// 16384 samples on AVX-512: 0.068 against 0.042 ms).
VOLKIT_ALWAYS_INLINE void exp_block(const double* in, double* out, int32_t count) {
    constexpr int32_t kChunk = 256;
    for (int32_t start = 0; start < count; start += kChunk) {
        const int32_t n = std::min(kChunk, count - start);
        double arguments[kChunk];
        uint64_t unsettled[kChunk];
        uint64_t any = 0;
        for (int32_t i = 0; i < n; ++i) arguments[i] = in[start + i];
        for (int32_t i = 0; i < n; ++i) {
            out[start + i] = exp_fast(arguments[i], unsettled[i]);
            any |= unsettled[i];
        }
        if (any == 0) continue;
        for (int32_t i = 0; i < n; ++i) {
            if (unsettled[i] != 0) out[start + i] = exp_accurate(arguments[i]);
        }
    }
}

using ExpBlock = void (*)(const double*, double*, int32_t);

void exp_block_sse2(const double* in, double* out, int32_t count) { exp_block(in, out, count); }

VOLKIT_TARGET_AVX2 void exp_block_avx2(const double* in, double* out, int32_t count) { exp_block(in, out, count); }

VOLKIT_TARGET_AVX512 void exp_block_avx512(const double* in, double* out, int32_t count) { exp_block(in, out, count); }

}  // namespace

double exact_exp(double x) {
    uint64_t unsettled;
    const double fast = exp_fast(x, unsettled);
    return unsettled == 0 ? fast : exp_accurate(x);
}

double exact_exp_accurate(double x) { return exp_accurate(x); }

bool exact_exp_fast_path_settles(double x) {
    uint64_t unsettled;
    exp_fast(x, unsettled);
    return unsettled == 0;
}

void exact_exp_block(SimdLevel level, const double* in, double* out, int32_t count) {
    pick_simd_kernel<ExpBlock>(level, exp_block_sse2, exp_block_avx2, exp_block_avx512)(in, out, count);
}

}  // namespace volkit
