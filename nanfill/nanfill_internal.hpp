// The NaN fill on chosen vectors, for the tests. Not installed.
#pragma once

#include <cstdint>

#include "volkit/nanfill/nanfill.hpp"

namespace volkit {

// The vectors of the copy: by default the widest the processor offers; the
// tests compare them with the narrower SSE2 ones. Every choice gives the
// same bits.
enum class NanFillVectors { kWidest, kSse2 };

// fillNaN with the given vectors.
void fill_nan_with(const void* source, void* destination, uint64_t count, const void* fill, NanFillType type,
                   NanFillVectors vectors);

}  // namespace volkit
