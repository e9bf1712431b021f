// Each module states the API it was built for through its version export,
// and the modules that carry none export none. The 32-bit builds of
// pairwise_offsets carry the older mexVersion instead.
#include <gtest/gtest.h>

#include <string>

#include "mexhost.hpp"

namespace {

using RequiredApiVersion = void (*)(unsigned int*, unsigned int*);
using LegacyVersion = const char* (*)();

struct Expected {
    const char* module;
    bool exported;  // mexfilerequiredapiversion
    bool legacy;    // mexVersion
    unsigned int built_by;
    unsigned int target;
};

constexpr unsigned int kApi730 = 0x7300000;

#if defined(OFFSETS_LEGACY_VERSION)
constexpr bool kOffsetsLegacyVersion = true;
#else
constexpr bool kOffsetsLegacyVersion = false;
#endif

}  // namespace

TEST(VersionExports, EveryModuleStatesItsApi) {
    const Expected modules[] = {
        {"thin_volume", false, false, 0, 0},
        {"normality_check", true, false, 131483, 0},
        {"tiff_stack_dims", true, false, 131626, kApi730},
        {"gauss3_eval", true, false, 131483, kApi730},
        {"gauss3_eval_approx", true, false, 131483, kApi730},
        {"accum_derivs3", true, false, 131483, kApi730},
        {"pair_blocks3", true, false, 131483, kApi730},
        {"pairwise_offsets", false, kOffsetsLegacyVersion, 0, 0},
        {"fill_nan", true, false, 131610, kApi730},
    };
    for (const Expected& expected : modules) {
        SCOPED_TRACE(expected.module);
#if defined(WITHOUT_TIFF_STACK_DIMS)
        if (std::string(expected.module) == "tiff_stack_dims") continue;  // not built for this platform
#endif
        const std::string path = mexhost::module_path(MEX_MODULE_DIR, expected.module);
        auto legacy = reinterpret_cast<LegacyVersion>(mexhost::module_symbol(path, "mexVersion"));
        EXPECT_EQ(legacy != nullptr, expected.legacy);
        if (legacy != nullptr) {
            EXPECT_STREQ(legacy(), "MATLAB R14 native");
        }
        auto version = reinterpret_cast<RequiredApiVersion>(mexhost::module_symbol(path, "mexfilerequiredapiversion"));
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
