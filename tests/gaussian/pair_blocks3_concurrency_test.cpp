// pair_blocks3_fill shares its blocks out among OpenMP threads: every thread
// count, more threads than processors included, gives the scalar loop's bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "omp_threads.hpp"
#include "pair_blocks3_reference.hpp"
#include "simd_variants.hpp"
#include "volkit/gaussian/pair_blocks3.hpp"

using namespace volkit;

// Under ThreadSanitizer libomp's own accesses are left out (it is not
// instrumented); the Archer tool still reports its fork, barrier and join.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() { return "ignore_noninstrumented_modules=1"; }
#endif

TEST(PairBlocks3Threads, EveryThreadCountGivesTheScalarLoopsBits) {
    // Large enough to be shared out (M N^2 >= 2^22), over several sample
    // blocks, with a few awkward values.
    const Samples s = random_samples(1100, 64, 0.001, 21);
    const std::vector<double> expected = reference(s);
    for (int threads : {1, 2, 7}) {
        use_threads(threads);
        for (SimdLevel level : supported_simd_levels()) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << simd_level_name(level));
            std::vector<double> k(static_cast<size_t>(9 * s.n * s.n), 0.0);
            pair_blocks3_fill_on(level, s.u.data(), s.v.data(), s.w.data(), s.a.data(), s.m, s.n, k.data());
            EXPECT_EQ(first_difference(k, expected), -1);
        }
    }
    use_all_processors();
}
