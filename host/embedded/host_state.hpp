// The embedded host's array model: what it keeps behind each host array
// (host/api/array_model.hpp), in host memory (foundation/host_memory.hpp).
// Not part of the MEX interface; gateways never include it.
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
