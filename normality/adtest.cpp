#include "adtest_internal.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "cancellation.hpp"
#include "exact_erf.hpp"
#include "exact_log.hpp"
#include "quiet_nan.hpp"
#include "scratch.hpp"
#include "simd.hpp"
#include "simd_level.hpp"
#include "work_team.hpp"

const double alphaVec[7] = {0.25, 0.15, 0.10, 0.05, 0.025, 0.01, 0.005};

// Critical values of the Anderson-Darling statistic in the tabulated cases
// of M. A. Stephens' numbering, row by ad_case:
//   0  the normal law fully specified (mean and deviation given, none
//      estimated): A as it is;
//   1  mean estimated from the sample, deviation known: A as it is;
//   2  deviation estimated, mean known: A as it is;
//   3  both estimated: A modified by (1 + 0.75/n + 2.25/n^2);
//   4  A modified by (1 + 0.6/n): the row and factor tabulated for an
//      exponential law with estimated scale, not a normal case.
// The test itself always uses the mean and deviation it is given; ad_case only
// chooses the modification and the row, so it is the caller who must have
// estimated what the chosen case assumes.
const double ctable[35] = {
    1.248, 1.610, 1.933, 2.492, 3.070, 3.857, 4.500,  // ad_case 0
    0.644, 0.782, 0.894, 1.087, 1.285, 1.551, 1.756,  // ad_case 1
    1.072, 1.430, 1.743, 2.308, 2.898, 3.702, 4.324,  // ad_case 2
    0.470, 0.561, 0.631, 0.752, 0.873, 1.035, 1.159,  // ad_case 3
    0.736, 0.916, 1.062, 1.321, 1.591, 1.959, 2.244,  // ad_case 4
};

int compDouble(const void* a, const void* b) {
    const double x = *static_cast<const double*>(a);
    const double y = *static_cast<const double*>(b);
    if (x < y) return -1;
    if (x > y) return 1;
    return 0;
}

namespace volkit {
namespace {

// ---- Sorting ------------------------------------------------------------
// A least-significant-digit radix sort on the IEEE bit patterns. Any sort
// into ascending order gives the same statistic bit for bit (equal keys are
// equal values, and -0 and +0 give the same terms), and this one makes six
// streaming passes instead of n log n calls of a comparator.

constexpr int kDigitBits = 11;
constexpr int kDigits = (64 + kDigitBits - 1) / kDigitBits;  // 6
constexpr uint32_t kBuckets = 1u << kDigitBits;
constexpr uint64_t kSignBit = uint64_t{1} << 63;

// An unsigned key in the order of the values (NaN excepted): negative values
// have all bits flipped, the others only the sign bit.
inline uint64_t ordered_key(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits ^ (static_cast<uint64_t>(static_cast<int64_t>(bits) >> 63) | kSignBit);
}

inline double value_of_key(uint64_t key) {
    const uint64_t bits = key ^ (((key >> 63) - 1) | kSignBit);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline uint32_t digit(uint64_t key, int d) {
    return static_cast<uint32_t>(key >> (kDigitBits * d)) & (kBuckets - 1);
}

// For every digit position, how many keys of x[0..n-1] fall into each
// bucket: counts[d * kBuckets + b].
inline void count_digits(const double* x, size_t n, std::vector<uint32_t>& counts) {
    for (size_t i = 0; i < n; ++i) {
        const uint64_t key = ordered_key(x[i]);
        for (int d = 0; d < kDigits; ++d) ++counts[d * kBuckets + digit(key, d)];
    }
}

// The digit positions in which the keys differ, ascending, into passes;
// returns how many. A digit that all n keys share (that of `first`) needs
// no pass.
inline int differing_digits(const std::vector<uint32_t>& counts, size_t n, uint64_t first, int (&passes)[kDigits]) {
    int pass_count = 0;
    for (int d = 0; d < kDigits; ++d) {
        if (counts[d * kBuckets + digit(first, d)] != n) passes[pass_count++] = d;
    }
    return pass_count;
}

// One stable pass on digit d, whose bucket sizes are digit_counts: the keys
// of `from` (those of x when from is null) go into `to` in bucket order, as
// keys, or as values in the last pass.
inline void scatter_pass(const double* x, size_t n, const uint32_t* digit_counts, int d, const unsigned char* from,
                         unsigned char* to, bool last) {
    uint64_t offsets[kBuckets];
    uint64_t next = 0;
    for (uint32_t b = 0; b < kBuckets; ++b) {
        offsets[b] = next;
        next += digit_counts[b];
    }
    for (size_t i = 0; i < n; ++i) {
        uint64_t key;
        if (from == nullptr) {
            key = ordered_key(x[i]);
        } else {
            std::memcpy(&key, from + i * sizeof key, sizeof key);
        }
        unsigned char* slot = to + offsets[digit(key, d)]++ * sizeof key;
        if (last) {
            const double value = value_of_key(key);
            std::memcpy(slot, &value, sizeof value);
        } else {
            std::memcpy(slot, &key, sizeof key);
        }
    }
}

// Writes the n values of x (no NaN among them) in ascending order into
// sorted; keys is scratch of n entries. Digits that all keys share are
// skipped. Each pass is stable, so equal values keep their order.
void radix_sort(const double* x, size_t n, double* sorted, uint64_t* keys) {
    std::vector<uint32_t> counts(size_t{kDigits} * kBuckets, 0);
    count_digits(x, n, counts);
    int passes[kDigits];
    const int pass_count = differing_digits(counts, n, ordered_key(x[0]), passes);
    if (pass_count == 0) {  // all values are equal
        std::memcpy(sorted, x, n * sizeof(double));
        return;
    }
    // Pass j writes into the buffer that the last pass does not read: the
    // last pass writes the values into sorted, the one before it keys into
    // keys, and so on backwards. Between passes sorted holds keys too, so
    // it is reached through its bytes.
    unsigned char* const sorted_bytes = reinterpret_cast<unsigned char*>(sorted);
    unsigned char* const key_bytes = reinterpret_cast<unsigned char*>(keys);
    for (int j = 0; j < pass_count; ++j) {
        const int d = passes[j];
        const bool into_sorted = (pass_count - 1 - j) % 2 == 0;
        const unsigned char* from = j == 0 ? nullptr : (into_sorted ? key_bytes : sorted_bytes);
        unsigned char* to = into_sorted ? sorted_bytes : key_bytes;
        scatter_pass(x, n, counts.data() + d * kBuckets, d, from, to, j == pass_count - 1);
    }
}

// Both checks come before any memory is taken or any value is read.
void check_arguments(int32_t n, int32_t ad_case) {
    // As unsigned, every value outside 0..4 (negative ones included) is above 4.
    if (static_cast<uint32_t>(ad_case) > 4u) {
        throw AdtestParameterError(AdtestParameter::kAdCase, "'adCase' must be an integer between 0 and 4.");
    }
    if (n < 0) throw AdtestParameterError(AdtestParameter::kCount, "The sample count must not be negative.");
}

// Terms of the sum formed together, the length of the blocks on the stack.
constexpr int32_t kTermBlock = 256;

// The weight 2i + 1 of term i, exact.
inline double term_weight(int32_t i) { return static_cast<double>(2 * static_cast<int64_t>(i) + 1); }

// F = (erf((x - mean) / scale) + 1) * 0.5, the normal distribution function,
// for count values.
VOLKIT_ALWAYS_INLINE void normal_cdf(SimdLevel level, const double* x, int32_t count, double mean, double scale,
                                     double* F) {
    for (int32_t j = 0; j < count; ++j) F[j] = (x[j] - mean) / scale;
    volkit::exact_erf_block(level, F, F, count);
    for (int32_t j = 0; j < count; ++j) F[j] = (F[j] + 1.0) * 0.5;
}

// The terms j of one block: weight (2 (first + j) + 1) times (log_F[j] +
// log_rest[j]). The weights are integers below 2^33, so adding 2 j to the
// first one in double is exact: the weight of term_weight without a 64-bit
// integer conversion, which AVX2 has no vector instruction for.
VOLKIT_ALWAYS_INLINE void weighted_terms(int32_t first, const double* log_F, const double* log_rest, int32_t count,
                                         double* terms) {
    const double first_weight = term_weight(first);
    for (int32_t j = 0; j < count; ++j) {
        terms[j] = (first_weight + 2.0 * static_cast<double>(j)) * (log_F[j] + log_rest[j]);
    }
}

// log(1 - F) of a block, in reverse order: the second factors of the other
// block's terms, in that block's order.
VOLKIT_ALWAYS_INLINE void log_of_rest_reversed(SimdLevel level, const double* F, int32_t count, double* out) {
    for (int32_t j = 0; j < count; ++j) out[j] = 1.0 - F[count - 1 - j];
    volkit::exact_log_block(level, out, out, count);
}

// The terms of the sum for i = low .. low+count-1 into terms_low, and for
// the mirrored indices n-1-i (in increasing order, n-count-low .. n-1-low)
// into terms_high: term i pairs the i-th smallest value with the i-th
// largest, and both directions of one pair of blocks take the same
// distribution values. The two blocks do not overlap. Compiled once per
// instruction-set level, so that its element loops run in the level's
// vectors too (each lane rounds as the scalar operation does).
VOLKIT_ALWAYS_INLINE void pair_terms_of_level(SimdLevel level, const double* x, int32_t n, double mean, double scale,
                                              int32_t low, int32_t count, double* terms_low, double* terms_high) {
    // No pair of blocks is empty; saying so lets the compiler see that the
    // buffers below are written before they are read.
    if (count <= 0) return;
    double F_low[kTermBlock], F_high[kTermBlock], log_F[kTermBlock], log_rest[kTermBlock];
    const int32_t high = n - low - count;
    normal_cdf(level, x + low, count, mean, scale, F_low);
    normal_cdf(level, x + high, count, mean, scale, F_high);
    volkit::exact_log_block(level, F_low, log_F, count);
    log_of_rest_reversed(level, F_high, count, log_rest);
    weighted_terms(low, log_F, log_rest, count, terms_low);
    volkit::exact_log_block(level, F_high, log_F, count);
    log_of_rest_reversed(level, F_low, count, log_rest);
    weighted_terms(high, log_F, log_rest, count, terms_high);
}

using PairTerms = void (*)(SimdLevel, const double*, int32_t, double, double, int32_t, int32_t, double*, double*);

void pair_terms_sse2(SimdLevel level, const double* x, int32_t n, double mean, double scale, int32_t low,
                     int32_t count, double* terms_low, double* terms_high) {
    pair_terms_of_level(level, x, n, mean, scale, low, count, terms_low, terms_high);
}

VOLKIT_TARGET_AVX2 void pair_terms_avx2(SimdLevel level, const double* x, int32_t n, double mean, double scale,
                                        int32_t low, int32_t count, double* terms_low, double* terms_high) {
    pair_terms_of_level(level, x, n, mean, scale, low, count, terms_low, terms_high);
}

VOLKIT_TARGET_AVX512 void pair_terms_avx512(SimdLevel level, const double* x, int32_t n, double mean, double scale,
                                            int32_t low, int32_t count, double* terms_low, double* terms_high) {
    pair_terms_of_level(level, x, n, mean, scale, low, count, terms_low, terms_high);
}

// Pairs of term blocks that a thread takes at a time: about 0.1 ms of work,
// so that a thread that loses its processor on a busy machine holds up
// little of the rest.
constexpr int32_t kBlocksPerShare = 16;
constexpr int32_t kShareValues = kBlocksPerShare * kTermBlock;  // of each half

// From this many values on the terms are formed on several threads: below
// it waking the helpers costs more than they gain.
constexpr int32_t kParallelFrom = 65536;

// The corrected statistic of the ascending values x[0..n-1]. The terms are
// independent, only the order of their sum is fixed: they are formed in
// shares of block pairs, on several threads for large n, into n values of
// scratch, and added in increasing i on the calling thread alone, so the sum
// and its bits do not depend on the thread count. Between shares of its own
// that thread adds the lower-half terms of every finished share whose
// predecessors are all added, so most of the sum overlaps the forming; the
// upper half's terms (the mirrored blocks) follow at the end.
double corrected_statistic(const double* x, int32_t n, double mean, double sd, int32_t ad_case) {
    const double scale = sd * 1.4142135623730951;
    const int32_t half = n / 2;
    const Scratch<double> terms = scratch(n);
    double* const all = terms.get();
    const int32_t blocks = (half + kTermBlock - 1) / kTermBlock;
    const int32_t shares = (blocks + kBlocksPerShare - 1) / kBlocksPerShare;
    const SimdLevel level = widest_simd_level();
    const PairTerms pair_terms =
        pick_simd_kernel<PairTerms>(level, pair_terms_sse2, pair_terms_avx2, pair_terms_avx512);
    // Shares go out in increasing order; done[s] is set once share s's terms
    // are written, and published with them.
    std::atomic<int32_t> next_share{0};
    std::vector<std::atomic<bool>> done(static_cast<size_t>(shares));
    double S = 0.0;
    int32_t added = 0;  // shares whose lower-half terms are in S
    auto add_finished_shares = [&] {
        for (; added < shares && done[added].load(std::memory_order_acquire); ++added) {
            const int32_t end = std::min(half, (added + 1) * kShareValues);
            for (int32_t i = added * kShareValues; i < end; ++i) S += all[i];
        }
    };
    const CancelCheck cancel;
    auto form_shares = [&](bool adding) {
        while (!cancel.requested()) {
            const int32_t share = next_share.fetch_add(1, std::memory_order_relaxed);
            if (share >= shares) return;
            const int32_t last = std::min(blocks, (share + 1) * kBlocksPerShare);
            for (int32_t block = share * kBlocksPerShare; block < last; ++block) {
                const int32_t low = block * kTermBlock;
                const int32_t count = std::min(kTermBlock, half - low);
                pair_terms(level, x, n, mean, scale, low, count, all + low, all + (n - low - count));
            }
            done[share].store(true, std::memory_order_release);
            if (adding) add_finished_shares();
        }
    };
    // Small samples stay on the calling thread. Each thread of a team forms
    // shares until none is left; the caller adds as it goes.
    const int threads = n >= kParallelFrom ? WorkTeam::default_threads() : 1;
    WorkTeam::with_threads(threads, [&](WorkTeam& team) {
        const std::thread::id caller = std::this_thread::get_id();
        team.run(static_cast<uint32_t>(team.threads()),
                 [&](uint32_t) { form_shares(std::this_thread::get_id() == caller); });
    });
    cancel.poll();          // shares are left when the caller asked to stop
    add_finished_shares();  // the shares other threads finished last
    if (n % 2 == 1) {       // the middle value pairs with itself
        const double F = (volkit::exact_erf((x[half] - mean) / scale) + 1.0) * 0.5;
        all[half] = term_weight(half) * (volkit::exact_log(F) + volkit::exact_log(1.0 - F));
    }
    for (int32_t i = half; i < n; ++i) S += all[i];
    const double count = static_cast<double>(n);
    double A = -count - S / count;
    if (ad_case == 3) {
        A = A * (2.25 / (count * count) + (1.0 + 0.75 / count));
    } else if (ad_case == 4) {
        A = A * (0.6 / count + 1.0);
    }
    // An empty sample makes S / count 0/0, the processor's own NaN (negative
    // on x86, positive on ARM64 and PowerPC); the one NaN rule replaces it.
    return volkit::with_quiet_nan(A);
}

bool decide(double A, double alpha, int32_t ad_case) {
    for (int k = 0; k < 7; ++k) {
        if (std::fabs(alpha - alphaVec[k]) < 1e-10) return A > ctable[7 * ad_case + k];
    }
    throw AdtestParameterError(AdtestParameter::kAlpha,
                               "Admissible 'alpha' values: 0.25,  0.15,  0.10,  0.05,  0.025, 0.01, 0.005");
}

}  // namespace

double adtest_statistic(const double* x, int32_t n, double mean, double sd, int32_t ad_case) {
    check_arguments(n, ad_case);
    return corrected_statistic(x, n, mean, sd, ad_case);
}

void sorted_copy(const double* x, int32_t n, double* sorted) {
    // Below this size a comparison sort is as fast as the radix sort's
    // counting and needs no second array.
    constexpr int32_t kRadixFrom = 4096;
    if (n <= 0) return;
    const size_t count = static_cast<size_t>(n);
    const bool has_nan = std::any_of(x, x + count, [](double v) { return std::isnan(v); });
    if (has_nan || n < kRadixFrom) {
        std::memcpy(sorted, x, count * sizeof(double));
        if (!has_nan) std::sort(sorted, sorted + count);
        return;
    }
    const Scratch<uint64_t> keys = scratch<uint64_t>(n);
    radix_sort(x, count, sorted, keys.get());
}

}  // namespace volkit

bool adtest_sorted_data(const double* x, int32_t n, double mean, double sd, double alpha, int32_t ad_case) {
    // The scratch array is gone before alpha is looked up.
    const double A = volkit::adtest_statistic(x, n, mean, sd, ad_case);
    return volkit::decide(A, alpha, ad_case);
}

bool adtest(const double* x, int32_t n, double mean, double sd, double alpha, int32_t ad_case) {
    volkit::check_arguments(n, ad_case);
    double A;
    {
        const volkit::Scratch<double> sorted = volkit::scratch(n);
        volkit::sorted_copy(x, n, sorted.get());
        A = volkit::corrected_statistic(sorted.get(), n, mean, sd, ad_case);
    }
    return volkit::decide(A, alpha, ad_case);
}
