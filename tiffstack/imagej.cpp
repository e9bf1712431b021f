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

namespace {

constexpr const char kImagesKey[] = "images=";

// The first "images=" that stands as a key of ImageJ's key=value lines: at
// the start or after white space, so not inside another key ("nimages=")
// or a value ("unit=images=7", which a user may type for a single image,
// of which ImageJ writes no count).
const char* findImagesKey(const char* description) {
    for (const char* found = std::strstr(description, kImagesKey); found != nullptr;
         found = std::strstr(found + 1, kImagesKey)) {
        if (found == description || std::strchr(" \t\r\n", found[-1]) != nullptr) return found;
    }
    return nullptr;
}

}  // namespace

int64_t imageJImageCount(const char* description) {
    if (!isImageJDescription(description)) return 0;
    const char* key = findImagesKey(description);
    if (key == nullptr) return 0;
    return std::strtoll(key + std::strlen(kImagesKey), nullptr, 10);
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
