// The slice count of a TIFF stack: a search over directory indices.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <functional>

namespace volkit {

struct SliceCount {
    uint64_t slices = 1;
    bool manySlices = false;  // more than 32768 directories
};

// The directory search: probes 1, 8, 64, 512, 4096 and 32768 until one fails,
// then halves the remaining interval; at most 21 probes. The count is exact
// up to 65536 directories and 65536 beyond.
SliceCount search_slice_count(const std::function<bool(uint32_t)>& probe);

}  // namespace volkit

// ---- Name fixed by the toolkit's documented interface (no namespace) ----

// search_slice_count over the directory chain of a file opened on a
// descriptor (openStackFile, TIFFOpen, TIFFFdOpen).
volkit::SliceCount countStackSlices(TIFF* handle);
