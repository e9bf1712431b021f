// Core thinnings in threads of one process at the same time, and one
// thinning shared among threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "concurrent_jobs.hpp"
#include "omp_threads.hpp"
#include "thinning_internal.hpp"

TEST(ThinningConcurrency, TwoCoreThinningsAtOnce) {
    const std::vector<Job> work = concurrent_jobs();
    std::vector<int> mismatches(work.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < work.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                Volume v = work[t].input;
                thinVolume(v.bytes.data(), v.M, v.N, v.P);
                mismatches[t] += v.bytes != work[t].expected;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
}

// A volume large enough to be shared among threads, thinned on several: the
// same bits as on one (and, under ThreadSanitizer, no byte or list that two
// threads touch without order).
TEST(ThinningConcurrency, OneThinningOnSeveralThreads) {
    const Volume input = blobs(128, 128, 80, 0.5, 41);
    Volume expected = input;
    use_threads(1);
    thinVolume(expected.bytes.data(), expected.M, expected.N, expected.P);
    use_threads(4);
    Volume shared = input;
    thinVolume(shared.bytes.data(), shared.M, shared.N, shared.P);
    use_all_processors();
    EXPECT_EQ(shared.bytes, expected.bytes);
}
