// thin_volume calls in threads of one process at the same time.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "concurrent_jobs.hpp"
#include "module_test.hpp"

// Each job gets its own thread, which builds one logical array from the job's input and calls the
// shared thin_volume module ten times on it. Every output must match the job's expected bytes.
// Mismatches are counted in a per-thread slot, so no two threads write the same counter.
TEST(ThinningConcurrency, TwoModuleCallsAtOnce) {
    const std::vector<Job> work = concurrent_jobs();
    // The module is looked up once, before any thread starts, and the reference is shared by all
    // threads.
    const mexhost::Module& module = cached_module("thin_volume");
    std::vector<int> mismatches(work.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < work.size(); ++t) {
        threads.emplace_back([&, t] {
            const Volume& v = work[t].input;
            mexhost::Array a = mexhost::Array::numeric(mxLOGICAL_CLASS, {size_t(v.M), size_t(v.N), size_t(v.P)});
            std::memcpy(a.data<unsigned char>(), v.bytes.data(), v.bytes.size());
            for (int round = 0; round < 10; ++round) {
                const auto result = module.call(1, {a});
                // A failed call leaves out null, which counts as a mismatch without reading
                // outputs of a failed result.
                const unsigned char* out = result.failed ? nullptr : result.outputs[0].data<unsigned char>();
                mismatches[t] += !out || std::memcmp(out, work[t].expected.data(), v.bytes.size()) != 0;
            }
        });
    }
    // All threads are joined before the counters are read, so every round has finished and its
    // count is visible.
    for (auto& thread : threads) thread.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
}
