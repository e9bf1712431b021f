// The image count that ImageJ writes into the first image description.
#pragma once

#include <tiffio.h>

#include <cstdint>

namespace volkit {

// The description (ImageDescription tag) of the handle's current directory,
// or null; the text lives while that directory stays current.
const char* image_description(TIFF* handle);

// Whether a description was written by ImageJ: it contains "ImageJ".
bool is_imagej_description(const char* description);

// The number behind the first "images=" key of an ImageJ description (at
// the start of the description or of a line, after CR, LF or CR LF; never
// after a blank or a tab, inside another key or a value), with strtol's
// rules (blanks skipped, a sign, digits up to the first other character;
// the largest or smallest value when it does not fit), or 0 when the
// description is not ImageJ's or has no such key.
int64_t imagej_image_count(const char* description);

}  // namespace volkit
