#include "imagej.hpp"

#include <cstdlib>
#include <cstring>

#include "tiff_open.hpp"

namespace volkit {

const char* imageDescription(TIFF* handle) {
    const char* description = nullptr;
    if (TIFFGetField(handle, TIFFTAG_IMAGEDESCRIPTION, &description) != 1) return nullptr;
    return description;
}

bool isImageJDescription(const char* description) {
    return description != nullptr && std::strstr(description, "ImageJ") != nullptr;
}

int64_t imageJImageCount(const char* description) {
    if (!isImageJDescription(description)) return 0;
    const char* value = std::strstr(description, "images=");
    if (value == nullptr) return 0;
    return std::strtoll(value + std::strlen("images="), nullptr, 10);
}

}  // namespace volkit

namespace {

const char* firstDescription(const volkit::TiffHandle& handle) {
    return handle ? volkit::imageDescription(handle.get()) : nullptr;
}

}  // namespace

bool isImageJIm(const char* path) {
    const volkit::TiffHandle handle = openStackFile(path);
    return volkit::isImageJDescription(firstDescription(handle));
}

int64_t imageJImGetZ(const char* path) {
    const volkit::TiffHandle handle = openStackFile(path);
    return volkit::imageJImageCount(firstDescription(handle));
}
