// The NaN fill on a chosen instruction-set level, for the tests. Not
// installed.
#pragma once

#include <cstdint>

#include "simd_level.hpp"
#include "volkit/nanfill/nanfill.hpp"

namespace volkit {

// fillNaN in the vectors of the given level; fillNaN itself takes the widest
// level the processor runs. Every level gives the same bits.
// Precondition: simd_level_supported(level).
void fill_nan_with(const void* source, void* destination, uint64_t count, const void* fill, NanFillType type,
                   SimdLevel level);

}  // namespace volkit
