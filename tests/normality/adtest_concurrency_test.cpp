#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include "adtest_internal.hpp"
#include "samples.hpp"

using namespace volkit;

// Under ThreadSanitizer libomp's own accesses are left out (it is not
// instrumented); the Archer tool still reports its fork, barrier and join.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() { return "ignore_noninstrumented_modules=1"; }
#endif

// The core keeps no state: calls on different data may run at once, and
// each gives what it gives alone.
TEST(AdtestConcurrency, ParallelCallsGiveTheSerialResults) {
    constexpr int kThreads = 4;
    std::vector<std::vector<double>> samples;
    std::vector<double> serial;
    for (int t = 0; t < kThreads; ++t) {
        std::vector<double> x = normal_sample();
        std::shuffle(x.begin(), x.end(), std::mt19937(static_cast<unsigned>(t)));
        for (double& v : x) v += 0.25 * t;
        samples.push_back(x);
        serial.push_back(adtest_statistic(x.data(), 40, 10.0, 2.0, 3));
    }
    std::vector<double> statistics(kThreads);
    std::vector<int> decisions(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int repeat = 0; repeat < 50; ++repeat) {
                statistics[t] = adtest_statistic(samples[t].data(), 40, 10.0, 2.0, 3);
                decisions[t] = adtest(samples[t].data(), 40, 10.0, 2.0, 0.05, 3);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(statistics[t], serial[t]);
        std::vector<double> sorted = samples[t];
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(decisions[t], adtest_sorted_data(sorted.data(), 40, 10.0, 2.0, 0.05, 3));
    }
}

// Samples large enough to have their terms formed on OpenMP threads: calls
// from several threads at once each run a team of their own, and each
// gives the bits it gives alone.
TEST(AdtestConcurrency, ParallelCallsOnLargeSamplesGiveTheSerialResults) {
    constexpr int kThreads = 3;
    std::vector<std::vector<double>> samples;
    for (int t = 0; t < kThreads; ++t) {
        samples.push_back(modular_sample(70001 + 2 * t, 7919, 100003, 50001 - 997 * t, 8192.0));
    }
    auto statistic_of = [&](int t) {
        return adtest_statistic(samples[t].data(), static_cast<int32_t>(samples[t].size()), 0.1, 1.2, 0);
    };
    std::vector<double> serial;
    for (int t = 0; t < kThreads; ++t) serial.push_back(statistic_of(t));
    std::vector<double> statistics(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int repeat = 0; repeat < 3; ++repeat) statistics[t] = statistic_of(t);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(statistics[t], serial[t]);
}
