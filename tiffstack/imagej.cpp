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

namespace {

constexpr const char kImagesKey[] = "images=";

// The first "images=" that starts a line: ImageJ writes one key=value pair
// per line and reads the description line by line, so a key begins at the
// start of the description or after a CR or LF. Anywhere else it lies
// inside another key ("nimages=") or a value, such as a unit the user typed
// for a single image ("unit=ImageJ images=7"): blanks and tabs belong to
// the value, and ImageJ writes no count for a single image.
const char* find_images_key(const char* description) {
    for (const char* found = std::strstr(description, kImagesKey); found != nullptr;
         found = std::strstr(found + 1, kImagesKey)) {
        if (found == description || found[-1] == '\n' || found[-1] == '\r') return found;
    }
    return nullptr;
}

}  // namespace

int64_t imagej_image_count(const char* description) {
    if (!is_imagej_description(description)) return 0;
    const char* key = find_images_key(description);
    if (key == nullptr) return 0;
    return std::strtoll(key + std::strlen(kImagesKey), nullptr, 10);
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
