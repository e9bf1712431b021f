// Seconds per volume of the thinning drivers on the benchmark volumes that
// bench/thinning_volumes.py writes (ball, tubes, blobs, vessels).
//
// usage: bench_thinning --volumes=DIR [--scaling=DIR] [google benchmark flags]
//
// thin_fast/<volume> is thinVolume, the driver that thin_volume uses;
// thin_reference/<volume> the straightforward driver that rescans the whole
// volume in every subiteration (not on the large vessels volume: minutes).
// Each iteration thins a fresh copy.
//
// With --scaling, for every <name>.vol in that folder (the volumes of
// bench/thinning_scaling.py): thin_call/<name> calls the thin_volume module
// through the embedded host, as a user does (fresh output, first touch
// included), and copy_call/<name> makes a fresh logical array of the same
// size through the same host and copies the volume into it: the least any
// call returning a new volume pays. Both make one untimed call first: on the
// virtual machines we measure on, memory the process has not used before is
// backed by the hypervisor on first touch, which held the first call on a
// 2048 x 2048 x 128 volume up by about half a second of wall-clock time
// beside 0.2 s of its own; later calls reuse the pages the previous output
// freed, and a session pays that once.
// thin_volume_memory/tubes_tiled calls the thin_volume module through the
// embedded host on the tubes volume tiled 4 x 4 x 2 (256 MiB) and reports
// the call's peak resident memory above what the process held before it,
// in volumes (counter extra_volumes) and MiB (extra_MiB). For scale, it also
// reports the volume (volume_MiB) and the peak extra memory of the core
// thinning the same volume in a buffer it is given (lists_MiB: the candidate
// lists, the only memory the core takes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mexhost.hpp"
#include "thinning_internal.hpp"

using namespace volkit;

namespace {

struct BenchVolume {
    std::string name;
    int dims[3] = {0, 0, 0};
    std::vector<unsigned char> bytes;
};

bool load(const std::string& path, BenchVolume& volume) {
    std::ifstream in(path, std::ios::binary);
    int64_t dims[3];
    if (!in.read(reinterpret_cast<char*>(dims), sizeof dims)) return false;
    for (int a = 0; a < 3; ++a) volume.dims[a] = static_cast<int>(dims[a]);
    volume.bytes.resize(static_cast<size_t>(dims[0] * dims[1] * dims[2]));
    return static_cast<bool>(in.read(reinterpret_cast<char*>(volume.bytes.data()), volume.bytes.size()));
}

template <void (*Driver)(unsigned char*, int, int, int, std::vector<int64_t>*)>
void thin(benchmark::State& state, const BenchVolume* volume) {
    std::vector<unsigned char> work(volume->bytes.size());
    size_t remaining = 0;
    for (auto _ : state) {
        std::memcpy(work.data(), volume->bytes.data(), work.size());
        Driver(work.data(), volume->dims[0], volume->dims[1], volume->dims[2], nullptr);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    for (unsigned char b : work) remaining += b;
    state.counters["skeleton_voxels"] = static_cast<double>(remaining);
}

// A field of /proc/self/status in bytes (VmRSS, VmHWM), or -1.
double status_bytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0 && line[length] == ':')
            return std::stod(line.substr(length + 1)) * 1024;
    }
    return -1;
}

// Starts a new peak: VmHWM drops to the current resident size.
bool reset_peak_resident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

void thin_volume_memory(benchmark::State& state, const BenchVolume* tile) {
    constexpr int kTiles[3] = {4, 4, 2};
    const int tm = tile->dims[0], tn = tile->dims[1], tp = tile->dims[2];
    const size_t M = size_t(tm) * kTiles[0], N = size_t(tn) * kTiles[1], P = size_t(tp) * kTiles[2];
    volkit::Array volume = volkit::Array::numeric(mxLOGICAL_CLASS, {M, N, P});
    unsigned char* voxels = volume.data<unsigned char>();
    for (size_t s = 0; s < P; ++s)
        for (size_t c = 0; c < N; ++c)
            for (size_t r = 0; r < M; ++r)
                voxels[r + M * (c + N * s)] = tile->bytes[r % tm + tm * (c % tn + tn * (s % tp))];
    // The core alone, in a buffer touched before the measurement.
    double lists = 0;
    {
        std::vector<unsigned char> work(voxels, voxels + M * N * P);
        if (!reset_peak_resident()) {
            state.SkipWithError("cannot reset the peak resident size (/proc/self/clear_refs)");
            return;
        }
        const double before = status_bytes("VmRSS");
        thinVolume(work.data(), static_cast<int>(M), static_cast<int>(N), static_cast<int>(P));
        lists = status_bytes("VmHWM") - before;
    }
    const volkit::Module module(std::string(MEX_MODULE_DIR) + "/thin_volume.mexa64");
    // Built once: the argument list holds its own copy of the volume.
    const std::vector<volkit::Array> inputs{volume};
    volume = volkit::Array();
    double extra = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!reset_peak_resident()) {
            state.SkipWithError("cannot reset the peak resident size (/proc/self/clear_refs)");
            break;
        }
        const double before = status_bytes("VmRSS");
        state.ResumeTiming();
        volkit::CallResult result = module.call(1, inputs);
        state.PauseTiming();
        extra = std::max(extra, status_bytes("VmHWM") - before);
        if (result.failed) {
            state.SkipWithError(result.message.c_str());
            break;
        }
        result.outputs.clear();
        state.ResumeTiming();
    }
    state.counters["extra_volumes"] = extra / static_cast<double>(M * N * P);
    state.counters["extra_MiB"] = extra / (1 << 20);
    state.counters["volume_MiB"] = static_cast<double>(M * N * P) / (1 << 20);
    state.counters["lists_MiB"] = lists / (1 << 20);
}

// One thin_volume call through the embedded host per iteration.
void thin_call(benchmark::State& state, const BenchVolume* volume) {
    const volkit::Module module(std::string(MEX_MODULE_DIR) + "/thin_volume.mexa64");
    volkit::Array input = volkit::Array::numeric(
        mxLOGICAL_CLASS, {size_t(volume->dims[0]), size_t(volume->dims[1]), size_t(volume->dims[2])});
    std::memcpy(input.data<unsigned char>(), volume->bytes.data(), volume->bytes.size());
    const std::vector<volkit::Array> inputs{input};
    module.call(1, inputs);  // untimed warm-up (see the top of the file)
    for (auto _ : state) {
        volkit::CallResult result = module.call(1, inputs);
        if (result.failed) {
            state.SkipWithError(result.message.c_str());
            break;
        }
        state.PauseTiming();
        result.outputs.clear();
        state.ResumeTiming();
    }
}

// A fresh logical array of the volume's size, and the volume copied into it.
volkit::Array copy_of(const BenchVolume* volume) {
    volkit::Array copy = volkit::Array::numeric(
        mxLOGICAL_CLASS, {size_t(volume->dims[0]), size_t(volume->dims[1]), size_t(volume->dims[2])});
    std::memcpy(copy.data<unsigned char>(), volume->bytes.data(), volume->bytes.size());
    return copy;
}

void copy_call(benchmark::State& state, const BenchVolume* volume) {
    copy_of(volume);  // untimed warm-up (see the top of the file)
    for (auto _ : state) {
        volkit::Array copy = copy_of(volume);
        benchmark::DoNotOptimize(copy.data<unsigned char>());
        state.PauseTiming();
        copy = volkit::Array();
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string directory = "thinning_volumes", scaling;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--volumes=", 10) == 0) {
            directory = argv[i] + 10;
        } else if (std::strncmp(argv[i], "--scaling=", 10) == 0) {
            scaling = argv[i] + 10;
        } else {
            args.push_back(argv[i]);
        }
    }
    static std::vector<BenchVolume> volumes;
    for (const char* name : {"ball", "tubes", "blobs", "vessels"}) {
        BenchVolume v;
        v.name = name;
        if (!load(directory + "/" + name + ".vol", v)) {
            std::fprintf(stderr,
                         "bench_thinning: cannot read %s/%s.vol; make the volumes with "
                         "bench/thinning_volumes.py %s\n",
                         directory.c_str(), name, directory.c_str());
            return 1;
        }
        volumes.push_back(std::move(v));
    }
    for (const BenchVolume& v : volumes) {
        benchmark::RegisterBenchmark(("thin_fast/" + v.name).c_str(), thin<thinVolume>, &v)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (v.name == "vessels") continue;
        // Slow: a few seconds per run, so few runs.
        benchmark::RegisterBenchmark(("thin_reference/" + v.name).c_str(), thin<thin_volume_reference>, &v)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
    }
    benchmark::RegisterBenchmark("thin_volume_memory/tubes_tiled", thin_volume_memory, &volumes[1])
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    if (!scaling.empty()) {
        std::vector<std::string> paths;
        for (const auto& entry : std::filesystem::directory_iterator(scaling)) {
            if (entry.path().extension() == ".vol") paths.push_back(entry.path().string());
        }
        std::sort(paths.begin(), paths.end());
        static std::vector<BenchVolume> scaled(paths.size());
        for (size_t k = 0; k < paths.size(); ++k) {
            scaled[k].name = std::filesystem::path(paths[k]).stem().string();
            if (!load(paths[k], scaled[k])) {
                std::fprintf(stderr, "bench_thinning: cannot read %s\n", paths[k].c_str());
                return 1;
            }
            for (auto [prefix, run] : {std::pair{"thin_call/", thin_call}, {"copy_call/", copy_call}}) {
                benchmark::RegisterBenchmark((prefix + scaled[k].name).c_str(), run, &scaled[k])
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
