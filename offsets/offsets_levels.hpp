// calcDiffMatrix on a forced instruction-set level, so that tests and
// benchmarks can compare the levels: every level gives the same bits. Not
// installed: callers get the widest level through the public header.
#pragma once

#include <cstdint>

#include "simd_level.hpp"

namespace volkit {

// Precondition: simd_level_supported(level).
void pairwise_offsets_on(SimdLevel level, double* dx, double* dy, const double* p, const double* q, int32_t m,
                         int32_t n);

}  // namespace volkit
