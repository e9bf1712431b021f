// The thin_volume module through the embedded host.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <vector>

#include "module_test.hpp"
#include "thinning_internal.hpp"
#include "volumes.hpp"

using namespace volkit;

using volkit::Array;

namespace {

// Copies a column-major Volume into a new logical array of the same M×N×P dims. The copy is
// skipped when there are no bytes, so memcpy is never handed the data of an empty volume.
Array logical_volume(const Volume& v) {
    Array a = Array::numeric(mxLOGICAL_CLASS, {size_t(v.M), size_t(v.N), size_t(v.P)});
    if (!v.bytes.empty()) std::memcpy(a.data<unsigned char>(), v.bytes.data(), v.bytes.size());
    return a;
}

// The exact count messages the module reports. The tests compare identifier and message text in
// full.
const char* const kInputs = "This function accepts exactly 1 input argument - a binary 3D matrix!";
const char* const kOutputs = "This function has exactly 1 output argument - a binary 3D matrix!";

}  // namespace

// The module's output must be logical, keep the input's dims, and equal the straightforward
// driver's in-place result. The input array's bytes must be unchanged afterwards, so the result
// was written elsewhere.
TEST(ThinVolumeGateway, ThinsAndLeavesTheInputAlone) {
    const Volume input = blobs(15, 14, 13, 0.5, 4);
    Volume expected = input;
    thin_volume_reference(expected.bytes.data(), expected.M, expected.N, expected.P);
    const Array a = logical_volume(input);
    const auto result = cached_module("thin_volume").call(1, {a});
    const auto& outputs = expect_success(result);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].class_id(), mxLOGICAL_CLASS);
    EXPECT_EQ(outputs[0].dims(), (std::vector<size_t>{15, 14, 13}));
    const unsigned char* out = outputs[0].data<unsigned char>();
    EXPECT_EQ(std::vector<unsigned char>(out, out + expected.bytes.size()), expected.bytes);
    EXPECT_EQ(std::memcmp(a.data<unsigned char>(), input.bytes.data(), input.bytes.size()), 0);
}

// A zero extent on any axis, or on all three, is not an error. The output keeps exactly the
// input's dims.
TEST(ThinVolumeGateway, EmptyDimensionsGiveAnEmptyLogicalArray) {
    for (auto dims : {std::vector<size_t>{0, 3, 4}, {3, 0, 4}, {3, 4, 0}, {0, 0, 0}}) {
        const auto result = cached_module("thin_volume").call(1, {Array::numeric(mxLOGICAL_CLASS, dims)});
        const auto& outputs = expect_success(result);
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0].class_id(), mxLOGICAL_CLASS);
        EXPECT_EQ(outputs[0].dims(), dims);
    }
}

// Each entry gives the number of outputs requested, the inputs, and the expected identifier and
// message. Input count is checked before output count, and dimensions before class, so a 2-D
// double matrix reports not3D.
TEST(ThinVolumeGateway, CountAndValidationErrors) {
    const Array good = Array::numeric(mxLOGICAL_CLASS, {3, 3, 3});
    const char* const not_3d = "The input matrix must be 3D!";
    const char* const not_logical = "The input matrix must be logical!";
    expect_errors(
        cached_module("thin_volume"),
        {
            {1, {}, "thin_volume:wrongInputCount", kInputs},
            {1, {good, good}, "thin_volume:wrongInputCount", kInputs},
            {0, {good, good}, "thin_volume:wrongInputCount", kInputs},  // inputs are checked first
            {0, {good}, "thin_volume:wrongOutputCount", kOutputs},
            {2, {good}, "thin_volume:wrongOutputCount", kOutputs},
            {1, {Array::numeric(mxLOGICAL_CLASS, {3, 3})}, "thin_volume:not3D", not_3d},
            {1, {Array::numeric(mxLOGICAL_CLASS, {3, 3, 3, 2})}, "thin_volume:not3D", not_3d},
            {1, {Array::numeric(mxDOUBLE_CLASS, {3, 3})}, "thin_volume:not3D", not_3d},  // dimensions come first
            {1, {Array::cell(1, 1)}, "thin_volume:not3D", not_3d},
            {1, {Array::numeric(mxDOUBLE_CLASS, {3, 3, 3})}, "thin_volume:notLogical", not_logical},
            {1, {Array::numeric(mxUINT8_CLASS, {3, 3, 3})}, "thin_volume:notLogical", not_logical},
        });
}

// With the address space capped so that the output fits but the candidate
// lists do not, the call fails with a clear error instead of crashing. Runs
// in a child process, since the cap cannot be lifted again.
TEST(ThinVolumeGateway, CandidateListsThatCannotBeAllocated) {
#if defined(_WIN32)
    GTEST_SKIP() << "needs fork and an address-space cap (setrlimit), which Windows lacks";
#elif defined(__APPLE__)
    GTEST_SKIP() << "macOS accepts an address-space cap (setrlimit RLIMIT_AS) but does not enforce it";
#else
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#endif
    // Any value of this variable skips the test, since the cap would then bound the emulator's
    // address space.
    if (const char* emulator = std::getenv("VOLKIT_EMULATOR")) {
        GTEST_SKIP() << "under " << emulator << " the address-space cap would measure the emulator, not the program";
    }
    // 64 MiB, passed as it is: the call's input list is made before the cap.
    // Every other row is object, so every interior object voxel is a border
    // candidate: 2^25 of them, 128 MiB of list entries.
    const std::vector<Array> inputs{Array::numeric(mxLOGICAL_CLASS, {512, 512, 256})};
    // Every odd linear index is set. With 512 rows per column, rows 1, 3, …, 511 of every column
    // are object, which is 512·512·256/2 = 2^25 voxels.
    unsigned char* voxels = inputs[0].data<unsigned char>();
    for (size_t i = 1; i < inputs[0].numel(); i += 2) voxels[i] = 1;
    // The module is loaded in the parent before the fork, so the child only calls it and does not
    // load it under the cap.
    cached_module("thin_volume");
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The first field of /proc/self/statm is the process's total virtual size in pages, the
        // quantity RLIMIT_AS limits.
        long pages = 0;
        FILE* statm = std::fopen("/proc/self/statm", "r");
        // Exit codes 2, 3 and 4 mark setup failures or an exception, kept apart from 1, a call
        // that did not fail as expected.
        if (!statm || std::fscanf(statm, "%ld", &pages) != 1) _exit(2);
        std::fclose(statm);
        // The cap is the current size plus 96 MiB (96 << 20). That leaves room for the 64 MiB
        // output but not for 128 MiB of list entries.
        const rlim_t cap = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (96u << 20);
        const rlimit limit{cap, cap};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
        volkit::CallResult result;
        try {
            result = cached_module("thin_volume").call(1, inputs);
        } catch (...) {
            _exit(4);
        }
        // 67108864 is 512·512·256, the input's voxel count, which the message must name.
        const bool clear =
            result.failed && result.identifier == "thin_volume:outOfMemory" &&
            result.message ==
                "Cannot allocate the candidate lists to thin 67108864 voxels; free memory or thin a smaller "
                "volume.";
        // _exit ends the child without running atexit handlers or the test framework's teardown.
        _exit(clear ? 0 : 1);
    }
    // The parent passes only when the child exited normally with status 0.
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}
