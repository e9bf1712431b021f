// gauss3_eval_approx_rows picks its instruction-set path on the first call:
// first calls from several threads at once must agree and not race.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "simd_variants.hpp"
#include "volkit/gaussian/gauss3_approx.hpp"

using namespace volkit;

// Four threads make their first calls at the same moment. After all are joined, each output must
// equal the one from an explicit SSE2 call, so every racing first call has to settle on a path
// that gives those bits.
TEST(Gauss3ApproxThreads, ConcurrentFirstCallsAgree) {
    constexpr int kThreads = 4;
    constexpr int32_t kSamples = 1000;
    std::vector<double> x(kSamples), zeros(kSamples, 0.0);
    // With y, z, the centre zero and both widths 1, the exponents run from 0 down to -0.5 × 9.99²,
    // about -49.9.
    for (int32_t i = 0; i < kSamples; ++i) x[i] = 0.01 * i;
    const double c[3] = {0, 0, 0}, sxy = 1, sz = 1;
    std::vector<std::vector<double>> out(kThreads, std::vector<double>(kSamples));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            gauss3_eval_approx_rows(x.data(), zeros.data(), zeros.data(), c, &sxy, &sz, kSamples, out[t].data());
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::vector<double> expected(kSamples);
    gauss3_eval_approx_rows_on(SimdLevel::kSse2, x.data(), zeros.data(), zeros.data(), c, &sxy, &sz, kSamples,
                               expected.data());
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(out[t], expected) << "thread " << t;
}
