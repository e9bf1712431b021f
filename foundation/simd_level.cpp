/*
 * Reports which SimdLevel the running processor executes, finds the widest once, and lists and
 * names the levels. With VOLKIT_X86_DISPATCH it asks the processor through GNU builtins; otherwise
 * only kSse2 counts as supported.
 */
#include "simd_level.hpp"

namespace volkit {

bool simd_level_supported(SimdLevel level) {
#ifdef VOLKIT_X86_DISPATCH
    // Fills in the processor data that the __builtin_cpu_supports calls below read.
    __builtin_cpu_init();
    switch (level) {
        case SimdLevel::kAvx512:
            // All four features are required, the same four that VOLKIT_TARGET_AVX512 compiles
            // for.
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
        case SimdLevel::kAvx2:
            return __builtin_cpu_supports("avx2");
        case SimdLevel::kSse2:
            return true;
    }
    return false;
#else
    return level == SimdLevel::kSse2;
#endif
}

SimdLevel widest_simd_level() {
    // A function-local static: the probes run once, on the first call, with C++11 thread-safe
    // initialisation.
    static const SimdLevel widest = simd_level_supported(SimdLevel::kAvx512) ? SimdLevel::kAvx512
                                    : simd_level_supported(SimdLevel::kAvx2) ? SimdLevel::kAvx2
                                                                             : SimdLevel::kSse2;
    return widest;
}

std::vector<SimdLevel> supported_simd_levels() {
    std::vector<SimdLevel> levels;
    for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
        if (simd_level_supported(level)) levels.push_back(level);
    }
    return levels;
}

const char* simd_level_name(SimdLevel level) {
    switch (level) {
        case SimdLevel::kAvx512:
            return "avx512";
        case SimdLevel::kAvx2:
            return "avx2";
        case SimdLevel::kSse2:
            // Any value outside the three also falls through, so the name is never null.
            break;
    }
    return "sse2";
}

}  // namespace volkit
