// Copy of a single or double array with every NaN replaced by a fill value.
//
// Fixed interface name, spelt as users of the toolkit know it (global, no
// prefix): fillNaN. Everything else here is in namespace volkit.
#pragma once

#include <cstdint>

namespace volkit {

enum class NanFillType { kDouble, kSingle };

}  // namespace volkit

// destination[i] = source[i], or *fill where source[i] is NaN (any sign,
// payload, quiet or signalling), for i in [0, count). Elements are copied bit
// for bit; the fill keeps its own bits, a NaN fill included. *fill, of the
// same element type, is read only when a NaN is met, so it may be invalid when
// the data hold none. One OpenMP parallel loop with a static schedule: each
// thread copies one contiguous block in increasing order, and every output
// element is written once. Runs with the runtime's default thread count.
void fillNaN(const void* source, void* destination, uint64_t count, const void* fill, volkit::NanFillType type);

namespace volkit {

// Whether any element is NaN; the check for a call whose fill is missing.
bool contains_nan(const void* source, uint64_t count, NanFillType type);

}  // namespace volkit
