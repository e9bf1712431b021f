// The instruction sets the vectorised kernels choose from at run
// time. Every kernel gives the same bits on each; the widest one the
// processor runs is used by default, and tests and benchmarks can force a
// narrower one to compare them.
#pragma once

#include <vector>

#include "simd.hpp"

namespace volkit {

enum class SimdLevel { kSse2, kAvx2, kAvx512 };

// kAvx2 and kAvx512 exist on x86 only, and only where the compiler builds
// their kernels for them (VOLKIT_X86_DISPATCH: GCC and Clang); elsewhere only
// kSse2, the portable code, is supported. kAvx512 stands for AVX-512 F, DQ, VL
// and BW.
bool simd_level_supported(SimdLevel level);

// The widest supported level, found once.
SimdLevel widest_simd_level();

// Every supported level, narrowest first.
std::vector<SimdLevel> supported_simd_levels();

// "sse2", "avx2" or "avx512", for test traces and benchmark labels.
const char* simd_level_name(SimdLevel level);

// The instance of a kernel for the given level. Every kernel is compiled
// once per level from one always-inline body, so the instances differ only in
// register width.
template <class Kernel>
Kernel pick_simd_kernel(SimdLevel level, Kernel sse2, Kernel avx2, Kernel avx512) {
    switch (level) {
        case SimdLevel::kAvx512:
            return avx512;
        case SimdLevel::kAvx2:
            return avx2;
        case SimdLevel::kSse2:
            break;
    }
    return sse2;
}

}  // namespace volkit
