// The embedded host's backend of the MEX API (host/api): arrays in memory of
// its own (foundation/host_memory.hpp), text held as UTF-16 code units as char arrays hold
// it, output of mexPrintf collected per call, and the one host function a
// gateway calls, "char".
#include "backend.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "call_scope.hpp"
#include "host_memory.hpp"
#include "host_state.hpp"
#include "mex.h"

namespace volkit::mex_api {
namespace {

// Text crosses the C API as UTF-8 and is held as UTF-16 code units, as char
// arrays are; both directions together give back any valid UTF-8 text. A
// byte that starts no valid sequence stands for itself (as Latin-1), so no
// input is lost or rejected.
std::u16string utf16_from_utf8(const std::string& text) {
    std::u16string units;
    const auto* s = reinterpret_cast<const unsigned char*>(text.c_str());
    const auto* const end = s + text.size();
    while (s < end) {
        const unsigned lead = *s;
        int continuation = 0;
        uint32_t c = lead;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuation = 2;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuation = 3;
            c = lead & 0x07;
        }
        int k = 1;
        for (; k <= continuation && s + k < end && (s[k] & 0xC0) == 0x80; ++k) c = (c << 6) | (s[k] & 0x3F);
        const bool valid = k > continuation && !(continuation == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) &&
                           !(continuation == 3 && (c < 0x10000 || c > 0x10FFFF));
        if (!valid) {
            units += static_cast<char16_t>(lead);
            ++s;
            continue;
        }
        if (c >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(c);
        }
        s += continuation + 1;
    }
    return units;
}

std::string utf8_from_utf16(const mxChar* units, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00u);
        }
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

std::unique_ptr<mxArray_tag> new_array(int class_id, size_t m, size_t n) {
    auto array = std::make_unique<mxArray_tag>();
    array->set_class(class_id);
    const size_t dims[2] = {m, n};
    array->set_dims(dims, 2);
    allocate_elements(*array, true);
    return array;
}

}  // namespace

Storage::~Storage() {
    release_host_memory(real);
    release_host_memory(imag);
}

void StorageDeleter::operator()(Storage* storage) const noexcept { delete storage; }

void allocate_elements(mxArray_tag& array, bool zero) {
    const size_t element_size = element_size_of(array.class_id);
    if (element_size != 0 && array.numel > SIZE_MAX / element_size) throw std::bad_alloc();
    const size_t bytes = array.numel * element_size;
    StoragePtr storage(new Storage);
    storage->real = allocate_host_memory(bytes, zero);
    if (array.complex) storage->imag = allocate_host_memory(bytes, zero);
    array.data = storage->real;
    array.storage = std::move(storage);
}

// Every array of this host has its elements at hand from the start.
void* read_elements(const mxArray_tag& array) { return array.data; }

std::string text_of(const mxArray_tag& array) {
    return utf8_from_utf16(static_cast<const mxChar*>(array.data), array.numel);
}

unsigned short* chars_of(const mxArray_tag& array) { return static_cast<unsigned short*>(array.data); }

std::unique_ptr<mxArray_tag> text_array(const std::string& text) {
    const std::u16string units = utf16_from_utf8(text);
    auto array = new_array(mxCHAR_CLASS, units.empty() ? 0 : 1, units.size());
    std::copy(units.begin(), units.end(), static_cast<mxChar*>(array->data));
    return array;
}

std::unique_ptr<mxArray_tag> duplicate(const mxArray_tag& array) {
    auto copy = std::make_unique<mxArray_tag>();
    copy->describe_as(array);
    allocate_elements(*copy, false);
    const size_t bytes = array.numel * element_size_of(array.class_id);
    if (bytes > 0) std::memcpy(copy->storage->real, array.storage->real, bytes);
    if (bytes > 0 && array.complex) std::memcpy(copy->storage->imag, array.storage->imag, bytes);
    copy->storage->object_text = array.storage->object_text;
    return copy;
}

void* allocate_block(size_t bytes, bool zero) { return allocate_host_memory(bytes, zero); }
void release_block(void* block) noexcept { release_host_memory(block); }

// Collected per call, for the caller to read; printed outside a call.
void print(const std::string& text) {
    if (CallScope* scope = current_call()) {
        scope->printed += text;
    } else {
        std::fputs(text.c_str(), stdout);
    }
}

// "char" of a string object gives its text as a char row; of a char array,
// a copy.
int call_function(const char* name, int nlhs, mxArray_tag* plhs[], int nrhs, mxArray_tag* prhs[]) {
    if (std::strcmp(name, "char") != 0 || nrhs != 1 || nlhs > 1) return 1;
    const mxArray_tag& argument = *prhs[0];
    if (argument.class_id == mxOBJECT_CLASS && argument.class_name == "string") {
        plhs[0] = adopt_array(text_array(argument.storage->object_text));  // NUL characters too, as MATLAB's
    } else if (argument.class_id == mxCHAR_CLASS) {
        plhs[0] = adopt_array(duplicate(argument));
    } else {
        return 1;
    }
    return 0;
}

}  // namespace volkit::mex_api
