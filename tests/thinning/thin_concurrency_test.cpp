// Core thinnings in threads of one process at the same time.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "concurrent_jobs.hpp"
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
