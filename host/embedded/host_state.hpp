// The embedded host's array model: what it keeps behind each host array
// (host/api/array_model.hpp), and its memory. Not part of the MEX
// interface; gateways never include it.
#pragma once

#include <cstddef>
#include <string>

#include "array_model.hpp"

namespace volkit::mex_api {

struct Storage {
    void* real = nullptr;
    void* imag = nullptr;
    std::string object_text;  // the text a string object holds
    Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    ~Storage();
};

}  // namespace volkit::mex_api

namespace volkit::embedded {

// Host memory: blocks of a few MiB and up are mapped with huge-page advice,
// because the first touch of a fresh 4 KiB page costs far more than a
// streaming kernel's own work on it.
void* allocate(size_t bytes, bool zero);
void release(void* pointer);

}  // namespace volkit::embedded
