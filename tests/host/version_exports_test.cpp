// Each module states the API it was built for through its version export,
// and the modules that carry none export none. The 32-bit builds of
// pairwise_offsets carry the older mexVersion instead.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#if defined(OCTAVE_MODULE_DIR)
#include <dlfcn.h>
#endif

#include "mexhost.hpp"

namespace {

using RequiredApiVersion = void (*)(unsigned int*, unsigned int*);
using LegacyVersion = const char* (*)();

struct Expected {
    const char* module;
    bool exported;  // mexfilerequiredapiversion
    unsigned int built_by;
    unsigned int target;
};

constexpr unsigned int kApi730 = 0x7300000;

#if defined(OFFSETS_LEGACY_VERSION)
constexpr bool kOffsetsLegacyVersion = true;
#else
constexpr bool kOffsetsLegacyVersion = false;
#endif

// Finds a symbol of a module by the module's name.
using SymbolLookup = std::function<void*(const std::string& module, const char* name)>;

// Every module that `symbol` finds states the API of its build.
void expect_version_exports(const SymbolLookup& symbol, bool offsets_legacy_version) {
    const Expected modules[] = {
        {"thin_volume", false, 0, 0},
        {"normality_check", true, 131483, 0},
        {"tiff_stack_dims", true, 131626, kApi730},
        {"gauss3_eval", true, 131483, kApi730},
        {"gauss3_eval_approx", true, 131483, kApi730},
        {"accum_derivs3", true, 131483, kApi730},
        {"pair_blocks3", true, 131483, kApi730},
        {"pairwise_offsets", false, 0, 0},
        {"fill_nan", true, 131610, kApi730},
    };
    for (const Expected& expected : modules) {
        SCOPED_TRACE(expected.module);
#if defined(WITHOUT_TIFF_STACK_DIMS)
        if (std::string(expected.module) == "tiff_stack_dims") continue;  // not built for this platform
#endif
        const bool legacy_expected = std::string(expected.module) == "pairwise_offsets" && offsets_legacy_version;
        auto legacy = reinterpret_cast<LegacyVersion>(symbol(expected.module, "mexVersion"));
        EXPECT_EQ(legacy != nullptr, legacy_expected);
        if (legacy != nullptr) {
            EXPECT_STREQ(legacy(), "MATLAB R14 native");
        }
        auto version = reinterpret_cast<RequiredApiVersion>(symbol(expected.module, "mexfilerequiredapiversion"));
        EXPECT_EQ(version != nullptr, expected.exported);
        if (version != nullptr) {
            unsigned int built_by = 0;
            unsigned int target = 1;
            version(&built_by, &target);
            EXPECT_EQ(built_by, expected.built_by);
            EXPECT_EQ(target, expected.target);
        }
    }
}

}  // namespace

TEST(VersionExports, EveryModuleStatesItsApi) {
    expect_version_exports(
        [](const std::string& module, const char* name) {
            return volkit::module_symbol(volkit::module_path(MEX_MODULE_DIR, module), name);
        },
        kOffsetsLegacyVersion);
}

#if defined(OCTAVE_MODULE_DIR)
// The modules that build_mex compiled with Octave's mkoctfile carry the same
// exports. Their host functions are Octave's, so they are bound lazily: only
// the version export is called.
TEST(VersionExports, OctaveModulesStateTheSameApi) {
    expect_version_exports(
        [](const std::string& module, const char* name) {
            const std::string path = std::string(OCTAVE_MODULE_DIR) + "/" + module + ".mex";
            // Kept loaded, as a host keeps its modules: unloading one would
            // orphan what its runtime libraries allocated when it was loaded.
            void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
            EXPECT_NE(handle, nullptr) << dlerror();
            return handle == nullptr ? nullptr : dlsym(handle, name);
        },
        false);
}
#endif
