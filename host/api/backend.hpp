// What each host's array model answers for the MEX API (mx_api.cpp,
// mex_api.cpp). A host is one backend: host/embedded/backend.cpp for the
// embedded host, host/octave/backend.cpp for Octave, host/python/backend.cpp
// for Python's NumPy arrays.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "array_model.hpp"

namespace volkit::mex_api {

// Gives a new array, whose class and dims are set, its elements (and an
// imaginary part when complex is set): zero-filled when zero is set.
// Throws std::bad_alloc when they cannot be had.
void allocate_elements(mxArray_tag& array, bool zero);

// The real elements of an array whose data is still null, read now.
void* read_elements(const mxArray_tag& array);

// The characters of a char array, as UTF-8.
std::string text_of(const mxArray_tag& array);

// The characters of a char array as mxChar (UTF-16 code units), in an
// array the gateway may read.
unsigned short* chars_of(const mxArray_tag& array);

// A 1×n char array (0×0 for empty text) holding UTF-8 text, all of it: NUL
// characters too.
std::unique_ptr<mxArray_tag> text_array(const std::string& text);

// A deep copy that the caller may write.
std::unique_ptr<mxArray_tag> duplicate(const mxArray_tag& array);

// Memory blocks of mxMalloc and mxCalloc.
void* allocate_block(size_t bytes, bool zero);
void release_block(void* block) noexcept;

// Text of mexPrintf.
void print(const std::string& text);

// Runs a host function; 0 when it gave nlhs results, which the backend
// registers with the call like created arrays.
int call_function(const char* name, int nlhs, mxArray_tag* plhs[], int nrhs, mxArray_tag* prhs[]);

}  // namespace volkit::mex_api
