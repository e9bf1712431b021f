// Drives every module through the embedded host with arbitrary arguments:
// any class, complex or real, shapes with zero-length dimensions (M×0, 0×N,
// M×N×0), any input and output counts, special values, and paths to small
// files of every kind for tiff_stack_dims. Each call must return or raise a
// host error with an identifier and a message: no fault, no sanitizer
// report, no exception escaping mexFunction, and every host array and
// memory block it made released.
//
// Work per call is bounded: an input holds at most kMaxElements elements,
// dimensions beyond that only in arrays with no elements, and a pair_blocks3
// result of more than kMaxComponents components is not asked for (only its
// refusal of impossible sizes is).
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "mexhost.hpp"
#include "tiff_fixtures.hpp"

using volkit::Array;

namespace {

struct ModuleEntry {
    const char* name;
    int inputs;
    int outputs;
};

constexpr ModuleEntry kModules[] = {
    {"gauss3_eval", 6, 1},      {"gauss3_eval_approx", 6, 1}, {"accum_derivs3", 7, 2},
    {"pair_blocks3", 4, 1},     {"pairwise_offsets", 2, 2},   {"thin_volume", 1, 1},
    {"normality_check", 5, 1},  {"fill_nan", 2, 1},           {"tiff_stack_dims", 1, 1},
};
constexpr int kModuleCount = sizeof kModules / sizeof kModules[0];
constexpr int kPairBlocks3 = 3;
constexpr int kTiffStackDims = 8;

constexpr size_t kMaxElements = 1024;
constexpr size_t kMaxComponents = 256;
// From here on pair_blocks3 must refuse the size before it allocates.
constexpr size_t kRefusedComponents = size_t{1} << 29;

// Lengths that matter to the gateways: 32-bit limits, a large M of an M×0
// array, sizes whose products overflow.
constexpr size_t kLargeDims[] = {64,         257,        1000,       size_t{1} << 20, 10000000,
                                 2147483647, 2147483648, 4294967297, size_t{1} << 30, size_t{1} << 40};

// Values that take the cores' edge paths: signed zeros, the ends of the
// double range, subnormals, NaN and infinities, the 32-bit limits, and the
// significance levels and test cases of normality_check.
const double kSpecialValues[] = {
    0.0,   -0.0,  1.0,  -1.0, 0.5,   2.0,   3.0,   4.0,   5.0,
    0.25,  0.15,  0.10, 0.05, 0.025, 0.01,  0.005, 1e-10, std::numeric_limits<double>::epsilon(),
    std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    DBL_MIN, std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(), DBL_MAX, -DBL_MAX,
    1e300, -1e300, 2147483647.0, 2147483648.0, -2147483649.0, 4294967299.0, 709.0, 745.0, -745.0, 88.7, -103.0};

// Small files of every kind the probe meets, in a fresh folder that also
// serves as HOME, so that "~/name" reaches them.
struct Files {
    tiff_fixtures::TempDir dir;
    std::vector<std::string> names;

    Files() {
        using tiff_fixtures::Stack;
        dir.stack("one.tif", Stack{1, 3, 2});
        dir.stack("pages.tif", Stack{5, 2, 2});
        dir.stack("big.tif", Stack{3, 2, 1, nullptr, "w8"});
        dir.stack("motorola.tif", Stack{2, 1, 4, nullptr, "wb"});
        dir.stack("imagej.tif", Stack{2, 1, 1, "ImageJ=1.54f\nimages=7\nslices=7\n"});
        dir.stack("imagej_huge.tif", Stack{2, 1, 1, "ImageJ=1.54f\nimages=99999999999999999999\n"});
        dir.stack("imagej_negative.tif", Stack{2, 1, 1, "ImageJ=\nimages=-3\n"});
        dir.stack("private_tag.tif", Stack{1, 1, 1, nullptr, "w", true});
        write_text("empty.tif", "");
        write_text("text.tif", "not a TIFF file\n");
        write_text("header_only.tif", std::string("II*\0\x08\0\0\0", 8));
        write_text("loop.tif", std::string("II*\0\x08\0\0\0\0\0\x08\0\0\0", 14));
        mkdir(dir.file("folder").c_str(), 0700);
        names = {"one.tif",         "pages.tif",      "big.tif",        "motorola.tif", "imagej.tif",
                 "imagej_huge.tif", "imagej_negative.tif", "private_tag.tif", "empty.tif",
                 "text.tif",        "header_only.tif", "loop.tif",       "folder",       "missing.tif"};
        setenv("HOME", dir.path().c_str(), 1);
    }

    void write_text(const std::string& name, const std::string& content) const {
        FILE* file = std::fopen(dir.file(name).c_str(), "wb");
        if (file == nullptr) std::abort();
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
};

const Files* files;
std::vector<volkit::Module>* modules;

size_t element_count(const std::vector<size_t>& dims) {
    size_t count = 1;
    for (size_t d : dims) {
        if (d == 0) return 0;
        count = count > kMaxElements ? count : count * d;
    }
    return count;
}

// Up to four dimensions: mostly short, now and then one of kLargeDims. Only
// an array with a zero-length dimension keeps a large one.
std::vector<size_t> consume_dims(FuzzedDataProvider& fuzz) {
    std::vector<size_t> dims(fuzz.ConsumeIntegralInRange<size_t>(0, 4));
    for (size_t& d : dims) {
        d = fuzz.ConsumeIntegralInRange<int>(0, 15) == 0 ? fuzz.PickValueInArray(kLargeDims)
                                                         : fuzz.ConsumeIntegralInRange<size_t>(0, 9);
    }
    while (element_count(dims) > kMaxElements) {
        size_t* largest = &dims[0];
        for (size_t& d : dims) largest = d > *largest ? &d : largest;
        *largest /= 2;
    }
    return dims;
}

void fill_doubles(FuzzedDataProvider& fuzz, double* data, size_t count) {
    const int style = fuzz.ConsumeIntegralInRange<int>(0, 3);
    for (size_t i = 0; i < count; ++i) {
        switch (style == 3 ? fuzz.ConsumeIntegralInRange<int>(0, 2) : style) {
            case 0: data[i] = fuzz.PickValueInArray(kSpecialValues); break;
            case 1: data[i] = fuzz.ConsumeIntegralInRange<int>(-4, 4); break;
            default: {
                uint64_t bits = fuzz.ConsumeIntegral<uint64_t>();
                std::memcpy(&data[i], &bits, sizeof bits);
            }
        }
    }
}

void fill_singles(FuzzedDataProvider& fuzz, float* data, size_t count) {
    std::vector<double> values(count);
    fill_doubles(fuzz, values.data(), count);
    for (size_t i = 0; i < count; ++i) data[i] = static_cast<float>(values[i]);
}

const mxClassID kClasses[] = {mxDOUBLE_CLASS, mxDOUBLE_CLASS, mxDOUBLE_CLASS, mxSINGLE_CLASS, mxLOGICAL_CLASS,
                              mxCHAR_CLASS,   mxINT8_CLASS,   mxUINT8_CLASS,  mxINT16_CLASS,  mxUINT16_CLASS,
                              mxINT32_CLASS,  mxUINT32_CLASS, mxINT64_CLASS,  mxUINT64_CLASS};

Array consume_numeric(FuzzedDataProvider& fuzz) {
    const mxClassID class_id = fuzz.PickValueInArray(kClasses);
    const bool complex = class_id != mxLOGICAL_CLASS && class_id != mxCHAR_CLASS &&
                         fuzz.ConsumeIntegralInRange<int>(0, 7) == 0;
    const std::vector<size_t> dims = consume_dims(fuzz);
    Array array(mxCreateNumericArray_730(dims.size(), dims.data(), class_id, complex ? mxCOMPLEX : mxREAL));
    const size_t count = array.numel();
    // The real part only: the host's API declares no access to the imaginary part.
    for (void* part : {mxGetData(array.get())}) {
        if (part == nullptr || count == 0) continue;
        if (class_id == mxDOUBLE_CLASS) {
            fill_doubles(fuzz, static_cast<double*>(part), count);
        } else if (class_id == mxSINGLE_CLASS) {
            fill_singles(fuzz, static_cast<float*>(part), count);
        } else {
            const std::vector<uint8_t> bytes = fuzz.ConsumeBytes<uint8_t>(count * mxGetElementSize(array.get()));
            if (!bytes.empty()) std::memcpy(part, bytes.data(), bytes.size());
            // Hosts keep logical bytes 0 or 1; other bytes are tried now and then.
            if (class_id == mxLOGICAL_CLASS && fuzz.ConsumeBool()) {
                auto* flags = static_cast<uint8_t*>(part);
                for (size_t i = 0; i < count; ++i) flags[i] &= 1;
            }
        }
    }
    return array;
}

// A path to one of the files, as it is, through "~/", with text around it,
// or any text at all.
std::string consume_path(FuzzedDataProvider& fuzz) {
    const std::string& name = files->names[fuzz.ConsumeIntegralInRange<size_t>(0, files->names.size() - 1)];
    switch (fuzz.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: return files->dir.file(name);
        case 1: return "~/" + name;
        case 2: return name;  // relative to a working folder that does not hold it
        case 3: return fuzz.ConsumeRandomLengthString(16) + files->dir.file(name) + fuzz.ConsumeRandomLengthString(16);
        default: return fuzz.ConsumeRandomLengthString(64);
    }
}

Array consume_array(FuzzedDataProvider& fuzz) {
    switch (fuzz.ConsumeIntegralInRange<int>(0, 11)) {
        case 0:
            return Array::cell(fuzz.ConsumeIntegralInRange<size_t>(0, 3), fuzz.ConsumeIntegralInRange<size_t>(0, 3));
        case 1:
            return Array::structure(fuzz.ConsumeIntegralInRange<size_t>(0, 3),
                                    fuzz.ConsumeIntegralInRange<size_t>(0, 3));
        case 2: return Array::char_row(consume_path(fuzz));
        case 3: return Array::string_object(consume_path(fuzz));
        default: return consume_numeric(fuzz);
    }
}

// Calls this input would make too slow to be worth a fuzzing run.
bool too_costly(int module, const std::vector<Array>& inputs) {
    if (module != kPairBlocks3 || inputs.empty()) return false;
    const size_t components = mxGetN(inputs[0].get());
    return components > kMaxComponents && components < kRefusedComponents;
}

// With GATEWAY_FUZZER_TRACE set, each call is printed with its outcome:
// what a reproducer or a seed actually asks of the module.
void trace(const ModuleEntry& entry, int nlhs, const std::vector<Array>& inputs, const volkit::CallResult& result) {
    if (std::getenv("GATEWAY_FUZZER_TRACE") == nullptr) return;
    std::string text = std::string(entry.name) + " nlhs=" + std::to_string(nlhs) + " (";
    for (const Array& input : inputs) {
        text +=
            std::string(input.numel() && mxIsComplex(input.get()) ? " complex " : " ") + mxGetClassName(input.get());
        for (size_t k = 0; k < input.dims().size(); ++k) text += (k ? "x" : " ") + std::to_string(input.dims()[k]);
    }
    text += " ) -> " + (result.failed ? result.identifier + " " + result.message : "ok");
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The OpenMP loops on one thread unless OMP_NUM_THREADS says otherwise:
    // for the small calls of a fuzzing run, waking a second thread halves the
    // inputs tried per second. The replay of the seeds runs on two.
    setenv("OMP_NUM_THREADS", "1", 0);
    files = new Files;
    modules = new std::vector<volkit::Module>;
    for (const ModuleEntry& entry : kModules) {
        modules->emplace_back(volkit::module_path(MEX_MODULE_DIR, entry.name));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fuzz(data, size);
    const int module = fuzz.ConsumeIntegralInRange<int>(0, kModuleCount - 1);
    const ModuleEntry& entry = kModules[module];
    // Mostly the counts the gateway asks for, so that the inputs are what is tried.
    const bool exact_counts = fuzz.ConsumeIntegralInRange<int>(0, 7) != 0;
    const int nrhs = exact_counts ? entry.inputs : fuzz.ConsumeIntegralInRange<int>(0, 8);
    const int nlhs = exact_counts ? entry.outputs : fuzz.ConsumeIntegralInRange<int>(0, 3);

    const size_t baseline = volkit::live_allocations();
    {
        std::vector<Array> inputs;
        for (int k = 0; k < nrhs; ++k) inputs.push_back(consume_array(fuzz));
        if (module == kTiffStackDims && nrhs > 0 && fuzz.ConsumeBool()) {
            inputs[0] = fuzz.ConsumeBool() ? Array::char_row(consume_path(fuzz))
                                           : Array::string_object(consume_path(fuzz));
        }
        if (too_costly(module, inputs)) return -1;

        const volkit::CallResult result = (*modules)[module].call(nlhs, inputs);
        trace(entry, nlhs, inputs, result);
        if (result.failed) {
            if (result.identifier == "mexhost:uncaughtException") {
                std::fprintf(stderr, "%s let an exception escape: %s\n", entry.name, result.message.c_str());
                std::abort();
            }
            if (result.message.empty() || result.identifier.empty()) {
                std::fprintf(stderr, "%s raised an error without a message or identifier: [%s] %s\n", entry.name,
                             result.identifier.c_str(), result.message.c_str());
                std::abort();
            }
        }
    }
    if (volkit::live_allocations() != baseline) {
        std::fprintf(stderr, "%s left %zd host allocations behind\n", entry.name,
                     static_cast<ptrdiff_t>(volkit::live_allocations() - baseline));
        std::abort();
    }
    return 0;
}
