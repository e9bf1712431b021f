// The TIFF stack probe of volkit/tiffstack/stack_geometry.hpp, built from
// one file per concern, all included here:
//   path_expansion.hpp   "~", "~user" and variables in a path (expandTilde)
//   tiff_open.hpp        opening without blocking, unmapped, messages silenced
//   directory_chain.hpp  the chain of directory links, read at offsets
//   system_access.hpp    what differs between POSIX systems and Windows
//   slice_search.hpp     the directory count: a search over directory indices
//   imagej.hpp           ImageJ's image count in the first description
// Names of the toolkit's documented interface are declared outside any
// namespace, as each header marks; everything else is in namespace volkit.
#pragma once

#include <cstdint>

#include "directory_chain.hpp"
#include "imagej.hpp"
#include "path_expansion.hpp"
#include "slice_search.hpp"
#include "tiff_open.hpp"
#include "volkit/tiffstack/stack_geometry.hpp"

namespace volkit {

// ImageJ's count is a Java int; libtiff numbers directories with 32 bits.
// A larger count (strtol gives the largest 64-bit value for any longer
// number) cannot describe the file, and is ignored like one of 0 or less.
constexpr int64_t kMaxImageJCount = UINT32_MAX;

}  // namespace volkit
