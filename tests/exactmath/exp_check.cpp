// exact_exp_check [count] [threads] [seed]: compares exact_exp with MPFR on
// `count` arguments (default 10^9) drawn across the whole range, on all cores,
// and lists the arguments found whose exact e^x lies closest to a rounding
// midpoint (the candidates for the hard-case table of the tests).
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "exact_exp.hpp"
#include "exp_reference.hpp"

namespace {

// One argument that went through the accurate path; the smaller the distance, the harder the
// argument is to round.
struct Hard {
    double distance;  // from the midpoint, in ulps of the result
    double x;
};

}  // namespace

// Threads take batches of arguments from a shared counter, check them against MPFR, keep their own
// hardest arguments, and merge them under the lock only once they run out of batches.
int main(int argc, char** argv) {
    const uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000000ull;
    const unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : std::thread::hardware_concurrency();
    const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    constexpr size_t kKeep = 24;
    constexpr int kBatch = 4096;
    // 4096 × 2500 = 10,240,000 arguments between progress lines.
    constexpr uint64_t kProgressEvery = uint64_t{kBatch} * 2500;  // about 10^7

    std::atomic<uint64_t> next{0}, mismatches{0}, accurate{0};
    std::mutex lock;
    std::vector<Hard> hardest;
    auto work = [&](unsigned index) {
        // MPFR keeps its exponent range per thread, so each worker sets it again.
        exact_exp_reference::use_double_range();
        // Each thread gets its own stream, for example seed 1 and thread 2 give 1000005, so the
        // arguments checked depend on the thread count too.
        exact_exp_reference::ArgumentMix mix(seed * 1000003 + index);
        mpfr_t wide;
        mpfr_init2(wide, 160);
        std::vector<Hard> mine;
        std::vector<double> in(kBatch), out(kBatch);
        for (;;) {
            // The counter hands out 0, 4096, 8192 and so on, and may run past count; a thread
            // stops at the first start beyond it.
            const uint64_t start = next.fetch_add(kBatch);
            if (start >= count) break;
            // Since kProgressEvery is a multiple of kBatch, exactly one batch start falls in each
            // span, and the start at 0 is skipped.
            if (start % kProgressEvery < kBatch && start > 0) {
                std::printf("progress: %" PRIu64 " arguments handed out, %" PRIu64 " mismatches so far\n", start,
                            mismatches.load());
                std::fflush(stdout);
            }
            // The last batch is shorter: with count 10000, start 8192 gets n = 1808.
            const int n = static_cast<int>(std::min<uint64_t>(kBatch, count - start));
            for (int i = 0; i < n; ++i) in[i] = mix();
            volkit::exact_exp_block(volkit::widest_simd_level(), in.data(), out.data(), n);
            for (int i = 0; i < n; ++i) {
                const double want = exact_exp_reference::exp_rounded(in[i]);
                // Both the block and the scalar results must match MPFR bit for bit, and an
                // argument counts once even when both differ.
                if (bits_of(out[i]) != bits_of(want) ||
                    bits_of(volkit::exact_exp(in[i])) != bits_of(want)) {
                    // Every mismatch is counted, but only the first 20 are printed.
                    if (mismatches.fetch_add(1) < 20) {
                        std::printf("MISMATCH x=%a got %a want %a\n", in[i], out[i], want);
                    }
                }
                // Only arguments the fast path cannot settle are measured; a distance of -1 means
                // the result is outside the normal range, and those are dropped.
                if (!volkit::exact_exp_fast_path_settles(in[i])) {
                    accurate.fetch_add(1, std::memory_order_relaxed);
                    const double d = exact_exp_reference::midpoint_distance(in[i], wide);
                    if (d >= 0) mine.push_back({d, in[i]});
                    // Past 96 entries, the list is cut back to its 24 smallest. Each dropped entry
                    // has 24 smaller ones, so the thread's 24 hardest always survive.
                    if (mine.size() > 4 * kKeep) {
                        std::sort(mine.begin(), mine.end(), [](Hard a, Hard b) { return a.distance < b.distance; });
                        mine.resize(kKeep);
                    }
                }
            }
        }
        mpfr_clear(wide);
        std::lock_guard<std::mutex> guard(lock);
        hardest.insert(hardest.end(), mine.begin(), mine.end());
        // Frees the caches MPFR holds for this thread before it ends.
        mpfr_free_cache();
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work, t);
    for (auto& t : pool) t.join();

    std::sort(hardest.begin(), hardest.end(), [](Hard a, Hard b) { return a.distance < b.distance; });
    if (hardest.size() > kKeep) hardest.resize(kKeep);
    std::printf("hardest arguments (distance of e^x from a midpoint, in ulps):\n");
    for (const Hard& h : hardest) {
        std::printf("  x=%a (0x%016" PRIx64 ")  e^x=%a  distance=%.3e ulp\n", h.x, bits_of(h.x),
                    exact_exp_reference::exp_rounded(h.x), h.distance);
    }
    std::printf("exact_exp_check: %" PRIu64 " arguments, %" PRIu64 " through the accurate path, %" PRIu64
                " mismatches with MPFR\n",
                count, accurate.load(), mismatches.load());
    // The exit status is nonzero on any mismatch.
    return mismatches.load() == 0 ? 0 : 1;
}
