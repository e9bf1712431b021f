// The image count that ImageJ writes into the first image description.
#pragma once

#include <tiffio.h>

#include <cstdint>

namespace volkit {

// The description (ImageDescription tag) of the handle's current directory,
// or null; the text lives while that directory stays current.
const char* imageDescription(TIFF* handle);

// Whether a description was written by ImageJ: it contains "ImageJ".
bool isImageJDescription(const char* description);

// The number behind the first "images=" key of an ImageJ description (at
// the start or after a blank, tab or line break, not inside another key or
// a value), with strtol's rules (blanks skipped, a sign, digits up to the
// first other character; the largest or smallest value when it does not
// fit), or 0 when the description is not ImageJ's or has no such key.
int64_t imageJImageCount(const char* description);

}  // namespace volkit

// ---- Names fixed by the toolkit's documented interface (no namespace) ----
// The same questions about the first description of the file at `path`
// (false and 0 when it cannot be opened or has none).

bool isImageJIm(const char* path);
int64_t imageJImGetZ(const char* path);
