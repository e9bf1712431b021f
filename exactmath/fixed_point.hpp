// Fixed-point numbers of `words` 64-bit fraction words and one integer word,
// least significant word first, with exact integer arithmetic only, so that
// they give the same bits on every platform: the accurate paths of the
// correctly rounded functions, which widen the precision until the rounding
// of their result is decided.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "bit_cast.hpp"
#include "exact_exp_tables.hpp"

namespace volkit::fixed_point {

// The most fraction words: those of the stored ln 2, less one.
constexpr int kMaxWords = exact_exp_tables::kLn2Words - 1;

struct Fixed {
    std::array<uint64_t, kMaxWords + 1> w{};  // w[words] is the integer part
};

// a * b + c + d, which always fits 128 bits, as its low and high words.
// Built from 32-bit halves, since 32-bit targets have no 128-bit integer.
struct Wide {
    uint64_t low, high;
};

inline Wide multiply_add(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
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

inline void add_to(Fixed& a, const Fixed& b, int words) {
    uint64_t carry = 0;
    for (int i = 0; i <= words; ++i) {
        const Wide sum = multiply_add(a.w[i], 1, b.w[i], carry);
        a.w[i] = sum.low;
        carry = sum.high;
    }
}

// a - b, for a >= b.
inline Fixed difference(const Fixed& a, const Fixed& b, int words) {
    Fixed d;
    uint64_t borrow = 0;
    for (int i = 0; i <= words; ++i) {
        const uint64_t bi = b.w[i] + borrow;
        borrow = (bi < borrow || a.w[i] < bi) ? 1 : 0;
        d.w[i] = a.w[i] - bi;
    }
    return d;
}

inline bool less(const Fixed& a, const Fixed& b, int words) {
    for (int i = words; i >= 0; --i) {
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i];
    }
    return false;
}

inline bool is_zero(const Fixed& a, int words) {
    for (int i = 0; i <= words; ++i) {
        if (a.w[i] != 0) return false;
    }
    return true;
}

// a * b truncated to `words` fraction words; the integer part of the
// product must fit its word.
inline Fixed product(const Fixed& a, const Fixed& b, int words) {
    std::array<uint64_t, 2 * kMaxWords + 2> full{};
    for (int i = 0; i <= words; ++i) {
        uint64_t carry = 0;
        for (int k = 0; k <= words; ++k) {
            const Wide t = multiply_add(a.w[i], b.w[k], full[i + k], carry);
            full[i + k] = t.low;
            carry = t.high;
        }
        full[i + words + 1] = carry;
    }
    Fixed p;
    for (int i = 0; i <= words; ++i) p.w[i] = full[i + words];
    return p;
}

// a * k, exact; the integer part must fit its word.
inline Fixed times(const Fixed& a, uint64_t k, int words) {
    Fixed p;
    uint64_t carry = 0;
    for (int i = 0; i <= words; ++i) {
        const Wide t = multiply_add(a.w[i], k, carry, 0);
        p.w[i] = t.low;
        carry = t.high;
    }
    return p;
}

// a / 2^n for 0 <= n < 64, truncated.
inline Fixed shift_right(const Fixed& a, int n, int words) {
    Fixed r;
    for (int i = 0; i <= words; ++i) {
        r.w[i] = n == 0 ? a.w[i] : (a.w[i] >> n) | (i < words ? a.w[i + 1] << (64 - n) : 0);
    }
    return r;
}

// a / divisor, truncated.
inline void divide(Fixed& a, uint32_t divisor, int words) {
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
inline Fixed ln2_times(uint64_t k, int words) {
    Fixed p;
    uint64_t carry = 0;
    for (int i = 0; i < words; ++i) {
        const Wide t = multiply_add(exact_exp_tables::kLn2[words - 1 - i], k, carry, 0);
        p.w[i] = t.low;
        carry = t.high;
    }
    p.w[words] = carry;
    return p;
}

// |x| truncated to `words` fraction words (exact from 2^-60 on, for words
// >= 2), for |x| < 2^63.
inline Fixed magnitude_of(double x, int words) {
    const uint64_t b = bits_of(x) & ~(uint64_t{1} << 63);
    const int biased = static_cast<int>(b >> 52);
    const uint64_t fraction = b & ((uint64_t{1} << 52) - 1);
    // |x| = mantissa * 2^(exponent - 1075), subnormals included; bit 0 of
    // w[0] is worth 2^-64words.
    const uint64_t mantissa = biased == 0 ? fraction : fraction | (uint64_t{1} << 52);
    const int position = (biased == 0 ? 1 : biased) - 1075 + 64 * words;
    Fixed f;
    if (position < 0) {
        if (position > -64) f.w[0] = mantissa >> -position;
        return f;
    }
    const int word = position / 64;
    const int shift = position % 64;
    f.w[word] = mantissa << shift;
    if (shift != 0 && word + 1 <= words) f.w[word + 1] = mantissa >> (64 - shift);
    return f;
}

// 2^e as a double, for -1074 <= e <= 1023.
inline double power_of_two(int e) {
    if (e >= -1022) return from_bits<double>(static_cast<uint64_t>(e + 1023) << 52);
    return from_bits<double>(uint64_t{1} << (e + 1074));
}

// True when the bits from `low` up to below `high` are all equal to `value`
// (bit 0 of w[0] is bit 0, the integer word starts at bit 64 words).
inline bool bits_all(const Fixed& f, int low, int high, bool value) {
    for (int bit = low; bit < high; ++bit) {
        if (((f.w[bit / 64] >> (bit % 64)) & 1) != static_cast<uint64_t>(value)) return false;
    }
    return true;
}

// The index of the highest bit set (bit 0 of w[0] is bit 0), -1 for zero.
inline int top_bit(const Fixed& f, int words) {
    for (int i = words; i >= 0; --i) {
        for (int bit = 63; bit >= 0; --bit) {
            if ((f.w[i] >> bit) & 1) return 64 * i + bit;
        }
    }
    return -1;
}

// v 2^exponent, for v > 0 known to within 2^error_bits ulps of the fraction,
// rounded to the nearest double (to the subnormal grid where it lies below
// 2^-1022), or false when that error could straddle a rounding midpoint.
// The result must be finite and at least half the smallest subnormal.
inline bool round_fixed(const Fixed& v, int words, int error_bits, int exponent, double& result) {
    const auto bit = [&](int k) { return (v.w[k / 64] >> (k % 64)) & 1; };
    const int top = top_bit(v, words);
    // The last bit kept: 53 bits, or fewer down to the bit worth 2^-1074.
    const int last = std::max(top - 52, 64 * words - 1074 - exponent);
    if (last - 1 <= error_bits + 1) return false;
    uint64_t q = 0;
    for (int k = top; k >= last; --k) q = (q << 1) | bit(k);
    const bool upper_half = bit(last - 1) != 0;
    // The exact value may lie within 2^(error_bits + 1) ulps of one half.
    if (bits_all(v, error_bits + 1, last - 1, !upper_half)) return false;
    result = static_cast<double>(q + (upper_half ? 1 : 0)) * power_of_two(last - 64 * words + exponent);
    return true;
}

// S = e^r for 0 <= r < ln 2 by its Taylor series; every truncation errs
// downwards, so 1 <= S < 2. Error: that of r, and about 2 ulps per term.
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

}  // namespace volkit::fixed_point
