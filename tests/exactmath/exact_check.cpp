// exact_check exp|log|erf [count] [threads] [seed]: compares exact_exp,
// exact_log or exact_erf with MPFR on `count` arguments (default 10^9) drawn
// across the whole range, on all cores, and lists the arguments found whose
// exact f(x) lies closest to a rounding midpoint (the candidates for the
// hard-case tables of the tests).
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "exact_functions.hpp"

namespace {

// A function under check with the arguments it is checked on.
struct Checked {
    const ExactFunction& function;
    std::function<double()> (*arguments)(uint64_t seed);
};

template <class Arguments>
std::function<double()> arguments_of(uint64_t seed) {
    return Arguments(seed);
}

const Checked kChecked[] = {
    {kExactExp, arguments_of<mpfr_reference::ExpArguments>},
    {kExactLog, arguments_of<mpfr_reference::LogArguments>},
    {kExactErf, arguments_of<mpfr_reference::ErfArguments>},
};

struct Hard {
    double distance;  // from the midpoint, in ulps of the result
    double x;
};

// Keeps the `keep` distinct arguments closest to a midpoint, closest first.
void keep_hardest(std::vector<Hard>& hard, size_t keep) {
    std::sort(hard.begin(), hard.end(),
              [](Hard a, Hard b) { return a.distance < b.distance || (a.distance == b.distance && a.x < b.x); });
    hard.erase(std::unique(hard.begin(), hard.end(), [](Hard a, Hard b) { return a.x == b.x; }), hard.end());
    if (hard.size() > keep) hard.resize(keep);
}

}  // namespace

int main(int argc, char** argv) {
    const Checked* checked = nullptr;
    for (const Checked& c : kChecked) {
        if (argc > 1 && std::strcmp(argv[1], c.function.name) == 0) checked = &c;
    }
    if (checked == nullptr) {
        std::fprintf(stderr, "usage: exact_check exp|log|erf [count] [threads] [seed]\n");
        return 2;
    }
    const uint64_t count = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000000ull;
    const unsigned threads = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : std::thread::hardware_concurrency();
    const uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
    constexpr size_t kKeep = 24;
    constexpr int kBatch = 4096;
    constexpr uint64_t kProgressEvery = uint64_t{kBatch} * 2500;  // about 10^7

    std::atomic<uint64_t> next{0}, mismatches{0}, accurate{0};
    std::mutex lock;
    std::vector<Hard> hardest;
    auto work = [&](unsigned index) {
        mpfr_reference::use_double_range();
        const std::function<double()> mix = checked->arguments(seed * 1000003 + index);
        mpfr_t wide;
        mpfr_init2(wide, 160);
        std::vector<Hard> mine;
        std::vector<double> in(kBatch), out(kBatch);
        for (;;) {
            const uint64_t start = next.fetch_add(kBatch);
            if (start >= count) break;
            if (start % kProgressEvery < kBatch && start > 0) {
                std::printf("progress: %" PRIu64 " arguments handed out, %" PRIu64 " mismatches so far\n", start,
                            mismatches.load());
                std::fflush(stdout);
            }
            const int n = static_cast<int>(std::min<uint64_t>(kBatch, count - start));
            for (int i = 0; i < n; ++i) in[i] = mix();
            // Every other batch in ascending order, as the values of a sorted
            // sample come: the block loop then meets chunks whose arguments
            // share a table row.
            if ((start / kBatch) % 2 == 1) std::sort(in.begin(), in.begin() + n);
            checked->function.block(volkit::widest_simd_level(), in.data(), out.data(), n);
            for (int i = 0; i < n; ++i) {
                const double want = mpfr_reference::rounded(checked->function.reference, in[i]);
                if (bits_of(out[i]) != bits_of(want) || bits_of(checked->function.scalar(in[i])) != bits_of(want)) {
                    if (mismatches.fetch_add(1) < 20) {
                        std::printf("MISMATCH x=%a got %a want %a\n", in[i], out[i], want);
                    }
                }
                if (!checked->function.fast_path_settles(in[i])) {
                    accurate.fetch_add(1, std::memory_order_relaxed);
                    const double d = mpfr_reference::midpoint_distance(checked->function.reference, in[i], wide);
                    if (d >= 0) mine.push_back({d, in[i]});
                    if (mine.size() > 4 * kKeep) keep_hardest(mine, kKeep);
                }
            }
        }
        mpfr_clear(wide);
        std::lock_guard<std::mutex> guard(lock);
        hardest.insert(hardest.end(), mine.begin(), mine.end());
        mpfr_free_cache();
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work, t);
    for (auto& t : pool) t.join();

    keep_hardest(hardest, kKeep);
    std::printf("hardest arguments (distance of %s(x) from a midpoint, in ulps):\n", checked->function.name);
    for (const Hard& h : hardest) {
        std::printf("  x=%a (0x%016" PRIx64 ")  %s(x)=%a  distance=%.3e ulp\n", h.x, bits_of(h.x),
                    checked->function.name, mpfr_reference::rounded(checked->function.reference, h.x), h.distance);
    }
    std::printf("exact_check %s: %" PRIu64 " arguments, %" PRIu64 " through the accurate path, %" PRIu64
                " mismatches with MPFR\n",
                checked->function.name, count, accurate.load(), mismatches.load());
    return mismatches.load() == 0 ? 0 : 1;
}
