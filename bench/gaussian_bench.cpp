// Samples per second of gauss3_eval_rows (correctly rounded exp of our own),
// side by side with the same evaluation through the math library's exp, and
// with a plain loop over the math library's exp on the exponent arguments
// alone. Sizes: a block that stays in L2 (16384 samples) and 10^7 samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "volkit/gaussian/gauss3.hpp"

namespace {

struct Samples {
    std::vector<double> x, y, z, out;
    double c[3] = {0.5, -0.25, 1.0};
    double sxy = 1.5;
    double sz = 3.0;

    explicit Samples(size_t m) : x(m), y(m), z(m), out(m) {
        std::mt19937_64 rng(1);
        std::uniform_real_distribution<double> coordinate(-4, 4);
        for (size_t i = 0; i < m; ++i) {
            x[i] = coordinate(rng);
            y[i] = coordinate(rng);
            z[i] = coordinate(rng);
        }
    }
};

void BM_gauss3_eval_rows(benchmark::State& state) {
    Samples s(static_cast<size_t>(state.range(0)));
    const auto m = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        gauss3_eval_rows(s.x.data(), s.y.data(), s.z.data(), s.c, &s.sxy, &s.sz, m, s.out.data());
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The evaluation as it stood with the math library's exp: exponent arguments
// in a block, then exp one by one.
void BM_gauss3_eval_libm_exp(benchmark::State& state) {
    Samples s(static_cast<size_t>(state.range(0)));
    const auto m = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        for (int32_t i = 0; i < m; ++i) {
            s.out[i] = gauss3_exponent(s.x[i], s.y[i], s.z[i], s.c[0], s.c[1], s.c[2], s.sxy, s.sz);
        }
        for (int32_t i = 0; i < m; ++i) s.out[i] = std::exp(s.out[i]);
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_plain_exp_loop(benchmark::State& state) {
    Samples s(static_cast<size_t>(state.range(0)));
    std::vector<double> arguments(s.x.size());
    for (size_t i = 0; i < arguments.size(); ++i) {
        arguments[i] = gauss3_exponent(s.x[i], s.y[i], s.z[i], s.c[0], s.c[1], s.c[2], s.sxy, s.sz);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < arguments.size(); ++i) s.out[i] = std::exp(arguments[i]);
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_gauss3_eval_rows)->Arg(1 << 14)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gauss3_eval_libm_exp)->Arg(1 << 14)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plain_exp_loop)->Arg(1 << 14)->Arg(10000000)->Unit(benchmark::kMillisecond);
