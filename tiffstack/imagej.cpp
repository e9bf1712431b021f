#include "imagej.hpp"

#include <cstdlib>
#include <cstring>

#include "tiff_open.hpp"

namespace volkit {

const char* image_description(TIFF* handle) {
    const char* description = nullptr;
    if (TIFFGetField(handle, TIFFTAG_IMAGEDESCRIPTION, &description) != 1) return nullptr;
    return description;
}

bool is_imagej_description(const char* description) {
    return description != nullptr && std::strstr(description, "ImageJ") != nullptr;
}

int64_t imagej_image_count(const char* description) {
    if (!is_imagej_description(description)) return 0;
    const char* value = std::strstr(description, "images=");
    if (value == nullptr) return 0;
    return std::strtoll(value + std::strlen("images="), nullptr, 10);
}

}  // namespace volkit

namespace {

const char* first_description(const volkit::TiffHandle& handle) {
    return handle ? volkit::image_description(handle.get()) : nullptr;
}

}  // namespace

bool isImageJIm(const char* path) {
    const volkit::TiffHandle handle = openStackFile(path);
    return volkit::is_imagej_description(first_description(handle));
}

int64_t imageJImGetZ(const char* path) {
    const volkit::TiffHandle handle = openStackFile(path);
    return volkit::imagej_image_count(first_description(handle));
}
