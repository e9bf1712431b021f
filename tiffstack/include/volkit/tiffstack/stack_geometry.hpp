// Height, width and slice count of a multi-page TIFF file, read from its
// image directories without touching pixel data. An image count that ImageJ
// wrote into the first description replaces the directory count.
//
// Names of the toolkit's documented interface are declared outside any
// namespace; the handle and the path error are in namespace volkit.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace volkit {

// Closes a TIFF handle and ends the silence of its messages.
struct TiffCloser {
    void operator()(TIFF* handle) const;
};

// An open TIFF file, closed when the owner lets go of it, on every path.
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// A path that cannot be expanded; the message names the path and the reason.
class StackPathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace volkit

// ---- Names fixed by the toolkit's documented interface (no namespace) ----

// "~", "~user" and environment variables in a path expanded by the rules of
// the system the probe runs on; throws volkit::StackPathError when the path
// cannot be expanded.
std::string expandTilde(const std::string& text);

// Opens the file at `path` without blocking (a FIFO or a device never
// stalls the caller) and, when it is a regular file, as a TIFF file:
// read-only, never memory-mapped, libtiff's messages about it dropped.
// Empty when it cannot be opened.
volkit::TiffHandle openStackFile(const char* path);

// Whether the first description of the file at `path` is ImageJ's, and the
// image count it gives (false and 0 when it cannot be opened or has none).
bool isImageJIm(const char* path);
int64_t imageJImGetZ(const char* path);

struct StackGeometry {
    uint64_t height = 1;      // ImageLength of the first directory, 1 when absent
    uint64_t width = 1;       // ImageWidth of the first directory, 1 when absent
    uint64_t slices = 1;      // directories counted (at most 65536), or ImageJ's count
    bool manySlices = false;  // more than 32768 directories
};

// Takes over an open handle (openStackFile), with its first directory
// current: reads the size tags and the description, counts the slices and
// closes the handle. A positive ImageJ image count up to 2^32 - 1
// replaces the directory count. The file is opened once per probe: the
// description comes from this handle, not from opening the file again.
StackGeometry readStackGeometry(volkit::TiffHandle handle);
