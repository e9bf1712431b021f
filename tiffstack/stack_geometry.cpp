/*
 * Reads a TIFF stack's width and height from the first directory's tags and counts its slices,
 * closing the handle before filling the result. A positive ImageJ image count within range then
 * replaces the directory count.
 */
#include "stack_probe.hpp"

#include <stdexcept>

StackGeometry readStackGeometry(volkit::TiffHandle handle) {
    if (!handle) throw std::invalid_argument("readStackGeometry: no open TIFF file");
    StackGeometry geometry;
    uint32_t value = 0;
    if (TIFFGetField(handle.get(), TIFFTAG_IMAGEWIDTH, &value) == 1) geometry.width = value;
    if (TIFFGetField(handle.get(), TIFFTAG_IMAGELENGTH, &value) == 1) geometry.height = value;
    const int64_t images = volkit::imagej_image_count(volkit::image_description(handle.get()));
    const volkit::SliceCount count = countStackSlices(handle.get());
    handle.reset();
    geometry.slices = count.slices;
    geometry.manySlices = count.manySlices;
    // A count of 0 or less, or above kMaxImageJCount, keeps the directory count, which stays
    // capped at 65536.
    if (images > 0 && images <= volkit::kMaxImageJCount) geometry.slices = static_cast<uint64_t>(images);
    return geometry;
}
