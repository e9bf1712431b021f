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

// The number of directories, min(N, 65536), from a probe that tells whether
// directory `index` exists (true below N, false from N on), and whether N
// exceeds 32768. Probes 1, 8, 64, 512, 4096 and 32768 until one fails, then
// halves the interval left; at most 21 probes, so a probe as costly as a
// walk from the first directory (TIFFSetDirectory) stays cheap. Over a
// DirectoryChain any order of probes costs one forward walk.
SliceCount search_slice_count(const std::function<bool(uint32_t)>& probe);

}  // namespace volkit

// ---- Name fixed by the toolkit's documented interface (no namespace) ----

// search_slice_count over the directory chain of a file opened on a
// descriptor (openStackFile, TIFFOpen, TIFFFdOpen).
volkit::SliceCount countStackSlices(TIFF* handle);
