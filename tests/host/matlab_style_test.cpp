// The modules as MATLAB's mex links them on Linux (gateways compiled with
// MATLAB_MEX_FILE, the version export from the host's version source): each
// carries the version source's values, not its gateway's, and loads and runs
// in the embedded host.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "matlab_version_source.hpp"
#include "mexhost.hpp"
#include "module_test.hpp"
#include "tiff_fixtures.hpp"

using volkit::Array;

namespace {

using RequiredApiVersion = void (*)(unsigned int*, unsigned int*);

// MATLAB_STYLE_DIR holds the modules linked this way, one .mexa64 per module name.
std::string matlab_style_path(const std::string& module) {
    return std::string(MATLAB_STYLE_DIR) + "/" + module + ".mexa64";
}

struct Case {
    const char* module;
    // sizes_32 marks a module built for 32-bit dimensions, which must report kTarget700 instead of
    // kTarget730.
    bool sizes_32;
    int nlhs;
    std::vector<Array> inputs;
    std::vector<size_t> dims;      // of the first output
    std::vector<double> values;    // of the first output, when it is double
};

}  // namespace

TEST(MatlabStyleLink, VersionExportComesFromTheHostsSource) {
    const tiff_fixtures::TempDir dir;
    // The TIFF stack is written into a temporary directory that lasts for the whole test.
    const std::string tiff = dir.stack("stack.tif", tiff_fixtures::Stack{3, 5, 4});
    const Array logical = Array::numeric(mxLOGICAL_CLASS, {3, 3, 3});
    const Case cases[] = {
        {"thin_volume", true, 1, {logical}, {3, 3, 3}, {}},
        {"normality_check", false, 1,
         {Array::column({-1.5, -0.5, 0, 0.5, 1.5}), Array::scalar(0), Array::scalar(1), Array::scalar(0.05),
          Array::scalar(0)},
         {1, 1}, {0}},
        {"tiff_stack_dims", false, 1, {Array::char_row(tiff)}, {1, 3}, {4, 5, 3}},
        {"gauss3_eval", false, 1,
         {Array::scalar(1), Array::scalar(0), Array::scalar(2), Array::row({0, 0, 0}), Array::scalar(1),
          Array::scalar(2)},
         {1, 1}, {0.36787944117144233}},
        {"gauss3_eval_approx", false, 1,
         {Array::scalar(1), Array::scalar(0), Array::scalar(2), Array::row({0, 0, 0}), Array::scalar(1),
          Array::scalar(2)},
         {1, 1}, {}},
        {"accum_derivs3", false, 2,
         {Array::scalar(1), Array::scalar(2), Array::scalar(3), Array::scalar(1), Array::scalar(0.5),
          Array::scalar(1), Array::scalar(2)},
         {3, 1}, {-1, -2, -3}},
        {"pair_blocks3", false, 1, {Array::row({1, 4}), Array::row({2, 5}), Array::row({3, 6}), Array::row({1, 1})},
         {6, 6}, {}},
        {"pairwise_offsets", true, 2, {Array::matrix(2, 2, {0, 1, 0, 1}), Array::row({3, 4})}, {2, 1}, {3, 2}},
        {"fill_nan", false, 1, {Array::row({1, NAN, 3}), Array::scalar(0)}, {1, 3}, {1, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        const std::string path = matlab_style_path(c.module);
        // Kept loaded, as a host keeps its modules.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        // The export has C linkage, so dlsym finds it by its plain name.
        auto version = reinterpret_cast<RequiredApiVersion>(dlsym(handle, "mexfilerequiredapiversion"));
        ASSERT_NE(version, nullptr);
        unsigned int built_by = 0;
        unsigned int target = 0;
        version(&built_by, &target);
        // No gateway states kBuiltBy, so a match shows the module carries the version source's
        // definition.
        EXPECT_EQ(built_by, matlab_style::kBuiltBy);
        EXPECT_EQ(target, c.sizes_32 ? matlab_style::kTarget700 : matlab_style::kTarget730);

        // The same file is then loaded through volkit::Module and its gateway run in the embedded
        // host.
        const volkit::Module module(path);
        const auto outputs = expect_success(module.call(c.nlhs, c.inputs));
        ASSERT_GE(outputs.size(), 1u);
        EXPECT_EQ(outputs[0].dims(), c.dims);
        // An empty values list skips the content check, for outputs whose values the case does not
        // fix.
        if (!c.values.empty()) {
            EXPECT_EQ(outputs[0].values(), c.values);
        }
    }
}
