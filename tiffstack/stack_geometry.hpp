// Height, width and slice count of a multi-page TIFF file, read from its
// image directories without touching pixel data. An image count that ImageJ
// wrote into the first description replaces the directory count.
//
// The probe is built from one file per concern, all included here:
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

namespace volkit {

// ImageJ's count is a Java int; libtiff numbers directories with 32 bits.
// A larger count (strtol gives the largest 64-bit value for any longer
// number) cannot describe the file, and is ignored like one of 0 or less.
constexpr int64_t kMaxImageJCount = UINT32_MAX;

}  // namespace volkit

// ---- Names fixed by the toolkit's documented interface (no namespace) ----

struct StackGeometry {
    uint64_t height = 1;      // ImageLength of the first directory, 1 when absent
    uint64_t width = 1;       // ImageWidth of the first directory, 1 when absent
    uint64_t slices = 1;      // directories counted (at most 65536), or ImageJ's count
    bool manySlices = false;  // more than 32768 directories
};

// Takes over an open handle (openStackFile), with its first directory
// current: reads the size tags and the description, counts the slices and
// closes the handle. A positive ImageJ image count up to kMaxImageJCount
// replaces the directory count. The file is opened once per probe: the
// description comes from this handle, not from opening the file again.
StackGeometry readStackGeometry(volkit::TiffHandle handle);
