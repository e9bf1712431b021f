// On the samples of a fit (within about 6 widths of the centre):
// gauss3_eval_approx against gauss3_eval, and accum_derivs3, two ways:
//   - the cores into warm output memory (the output is written once before
//     timing, so no first-touch page faults are counted);
//   - end to end through the embedded host (Module::call), as MATLAB would
//     call them: validation, a fresh zero-filled output, the core.
// At 10^7 samples the approximation streams 320 MB and is bound by memory:
// BM_stream_bandwidth moves the same bytes (three columns read, one written
// with non-temporal stores, one addition per sample) as the reference. The
// *_cached rows evaluate the first 16,384 samples (512 KiB in and out),
// which stay in the caches.
// Run: build/release/bench/bench_gaussian --benchmark_filter='Approx|Exact|Derivs'
//      --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "lanes.hpp"
#include "mexhost.hpp"
#include "simd_variants.hpp"
#include "volkit/gaussian/derivs3.hpp"
#include "volkit/gaussian/gauss3.hpp"
#include "volkit/gaussian/gauss3_approx.hpp"

using namespace volkit;

namespace {

constexpr int64_t kEvalSamples = 10000000;
constexpr int64_t kCachedSamples = 16384;
constexpr int64_t kDerivSamples = 1000000;

// Columns of uniform values in [lo, hi), as host arrays (the kernels read
// their data in place, so the same arrays serve both ways of timing).
std::vector<volkit::Array> columns(int count, int64_t m, double lo, double hi, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> value(lo, hi);
    std::vector<volkit::Array> out;
    for (int k = 0; k < count; ++k) {
        volkit::Array column = volkit::Array::matrix(static_cast<size_t>(m), 1);
        double* data = column.data<double>();
        for (int64_t i = 0; i < m; ++i) data[i] = value(rng);
        out.push_back(std::move(column));
    }
    return out;
}

// Samples within about 6 widths of the centre, the working range of a fit.
struct EvalInputs {
    std::vector<volkit::Array> xyz = columns(3, kEvalSamples, -6, 6, 1);
    volkit::Array c = volkit::Array::row({0.5, -0.25, 1.0});
    volkit::Array sxy = volkit::Array::scalar(1.5);
    volkit::Array sz = volkit::Array::scalar(3.0);
    std::vector<double> out = std::vector<double>(kEvalSamples, 0.0);

    std::vector<volkit::Array> arguments() const { return {xyz[0], xyz[1], xyz[2], c, sxy, sz}; }
};

EvalInputs& eval_inputs() {
    static EvalInputs inputs;
    return inputs;
}

const volkit::Module& module(const char* name) {
    static std::deque<volkit::Module> loaded;
    for (const volkit::Module& m : loaded) {
        if (m.path().find(std::string("/") + name + ".") != std::string::npos) return m;
    }
    loaded.emplace_back(volkit::module_path(MEX_MODULE_DIR, name));
    return loaded.back();
}

template <class Rows>
void run_eval_kernel(benchmark::State& state, Rows rows, int64_t samples = kEvalSamples) {
    EvalInputs& in = eval_inputs();
    const auto m = static_cast<int32_t>(samples);
    for (auto _ : state) {
        rows(in.xyz[0].data<double>(), in.xyz[1].data<double>(), in.xyz[2].data<double>(), in.c.data<double>(),
             in.sxy.data<double>(), in.sz.data<double>(), m, in.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * samples);
}

void BM_Exact_kernel(benchmark::State& state) { run_eval_kernel(state, gauss3_eval_rows); }

void BM_Approx_kernel(benchmark::State& state) { run_eval_kernel(state, gauss3_eval_approx_rows); }

void BM_Exact_kernel_cached(benchmark::State& state) {
    run_eval_kernel(state, gauss3_eval_rows, kCachedSamples);
}

void BM_Approx_kernel_cached(benchmark::State& state) {
    run_eval_kernel(state, gauss3_eval_approx_rows, kCachedSamples);
}

// The bytes of BM_Approx_kernel at this machine's streaming bandwidth: read
// x, y and z, write out with non-temporal stores.
void BM_stream_bandwidth(benchmark::State& state) {
    EvalInputs& in = eval_inputs();
    const double* x = in.xyz[0].data<double>();
    const double* y = in.xyz[1].data<double>();
    const double* z = in.xyz[2].data<double>();
    double* out = in.out.data();
    for (auto _ : state) {
        for (int64_t i = 0; i + 2 <= kEvalSamples; i += 2) {
            const __m128d sum = _mm_add_pd(_mm_add_pd(_mm_loadu_pd(x + i), _mm_loadu_pd(y + i)), _mm_loadu_pd(z + i));
            _mm_stream_pd(out + i, sum);
        }
        _mm_sfence();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kEvalSamples * 4 * int64_t{sizeof(double)});
}

// The divider's share of the cached rows: the two divisions per sample of
// the exponent argument alone (squares, quotients, their sum), on the widest
// vectors. gauss3_eval_approx takes products in their place where that gives
// the same float; this row shows the floor of dividing.
template <int W>
VOLKIT_ALWAYS_INLINE void two_quotients(const double* x, const double* z, double sxy2, double sz2, double* out) {
    using Doubles = LaneVector<double, W>;
    for (int64_t i = 0; i + W <= kCachedSamples; i += W) {
        Doubles dx, dz;
        std::memcpy(&dx, x + i, sizeof dx);
        std::memcpy(&dz, z + i, sizeof dz);
        const Doubles sum = (dx * dx) / sxy2 + (dz * dz) / sz2;
        std::memcpy(out + i, &sum, sizeof sum);
    }
}

VOLKIT_TARGET_AVX512 void two_quotients_avx512(const double* x, const double* z, double sxy2, double sz2, double* out) {
    two_quotients<8>(x, z, sxy2, sz2, out);
}

void BM_two_divisions_cached(benchmark::State& state) {
    EvalInputs& in = eval_inputs();
    if (!simd_level_supported(SimdLevel::kAvx512)) {
        state.SkipWithError("no AVX-512 on this CPU");
        return;
    }
    for (auto _ : state) {
        two_quotients_avx512(in.xyz[0].data<double>(), in.xyz[2].data<double>(), 2.25, 9.0, in.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCachedSamples);
}

// Each instruction-set path on its own (skipped where the CPU lacks it).
void BM_Approx_kernel_path(benchmark::State& state) {
    const auto path = static_cast<SimdLevel>(state.range(0));
    state.SetLabel(simd_level_name(path));
    if (!simd_level_supported(path)) {
        state.SkipWithError("not supported by this CPU");
        return;
    }
    run_eval_kernel(state, [path](auto... arguments) { gauss3_eval_approx_rows_on(path, arguments...); });
}

void run_module(benchmark::State& state, const char* name, const std::vector<volkit::Array>& arguments, int nlhs,
                int64_t samples) {
    const volkit::Module& m = module(name);
    for (auto _ : state) {
        volkit::CallResult result = m.call(nlhs, arguments);
        if (result.failed) state.SkipWithError(result.message.c_str());
        benchmark::DoNotOptimize(result.outputs.data());
    }
    state.SetItemsProcessed(state.iterations() * samples);
}

void BM_Exact_module(benchmark::State& state) {
    run_module(state, "gauss3_eval", eval_inputs().arguments(), 1, kEvalSamples);
}

void BM_Approx_module(benchmark::State& state) {
    run_module(state, "gauss3_eval_approx", eval_inputs().arguments(), 1, kEvalSamples);
}

struct DerivInputs {
    std::vector<volkit::Array> uvwab = columns(5, kDerivSamples, -1, 1, 2);
    volkit::Array sxy = volkit::Array::scalar(1.5);
    volkit::Array sz = volkit::Array::scalar(3.0);
};

DerivInputs& deriv_inputs() {
    static DerivInputs inputs;
    return inputs;
}

void BM_Derivs_kernel(benchmark::State& state) {
    DerivInputs& in = deriv_inputs();
    double g[3], H[9];
    for (auto _ : state) {
        std::fill(g, g + 3, 0.0);
        std::fill(H, H + 9, 0.0);
        accum_derivs3_rows(in.uvwab[0].data<double>(), in.uvwab[1].data<double>(), in.uvwab[2].data<double>(),
                           in.uvwab[3].data<double>(), in.uvwab[4].data<double>(), in.sxy.data<double>(),
                           in.sz.data<double>(), static_cast<int32_t>(kDerivSamples), g, H);
        benchmark::DoNotOptimize(g);
        benchmark::DoNotOptimize(H);
    }
    state.SetItemsProcessed(state.iterations() * kDerivSamples);
}

void BM_Derivs_module(benchmark::State& state) {
    DerivInputs& in = deriv_inputs();
    run_module(state, "accum_derivs3", {in.uvwab[0], in.uvwab[1], in.uvwab[2], in.uvwab[3], in.uvwab[4], in.sxy, in.sz},
               2, kDerivSamples);
}

}  // namespace

BENCHMARK(BM_Exact_kernel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Approx_kernel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_stream_bandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Exact_kernel_cached)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Approx_kernel_cached)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_two_divisions_cached)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Approx_kernel_path)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Exact_module)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Approx_module)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Derivs_kernel)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Derivs_module)->Unit(benchmark::kMicrosecond)->UseRealTime();
