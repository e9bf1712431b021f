// The mx calls of mex.h (libmx), written once over the array model: each
// host supplies only its backend (backend.hpp).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "backend.hpp"
#include "call_scope.hpp"
#include "mex.h"

using namespace volkit::mex_api;

// chars_of returns unsigned short*, which mxGetChars hands back as mxChar*, so the two must be the
// same size.
static_assert(sizeof(mxChar) == sizeof(unsigned short));
// array_model.hpp repeats the class numbers without including mex.h; this check fails the build if
// they ever differ from mxClassID.
static_assert(mxCELL_CLASS == kCellClass && mxSTRUCT_CLASS == kStructClass && mxLOGICAL_CLASS == kLogicalClass &&
              mxCHAR_CLASS == kCharClass && mxDOUBLE_CLASS == kDoubleClass && mxSINGLE_CLASS == kSingleClass &&
              mxUINT64_CLASS == kUint64Class && mxFUNCTION_CLASS == kFunctionClass && mxOBJECT_CLASS == kObjectClass);

namespace volkit::mex_api {

// Indexed by class number, for example 6 gives "double" and 16 gives "function_handle". An
// object's own class name is not taken from here.
const char* class_name_of(int class_id) {
    static const char* const names[] = {"unknown", "cell",   "struct", "logical", "char",           "void",
                                        "double",  "single", "int8",   "uint8",   "int16",          "uint16",
                                        "int32",   "uint32", "int64",  "uint64",  "function_handle"};
    // A negative id, or any id past 16 (an object is 18), gives "unknown".
    return class_id >= 0 && class_id <= kFunctionClass ? names[class_id] : "unknown";
}

size_t element_size_of(int class_id) {
    switch (class_id) {
        case mxLOGICAL_CLASS:
        case mxINT8_CLASS:
        case mxUINT8_CLASS:
            return 1;
        case mxCHAR_CLASS:
        case mxINT16_CLASS:
        case mxUINT16_CLASS:
            return 2;
        case mxSINGLE_CLASS:
        case mxINT32_CLASS:
        case mxUINT32_CLASS:
            return 4;
        case mxOBJECT_CLASS:
            return 0;
        default:
            // Every class not listed above also gets 8, unknown and function handles included.
            return 8;  // double, 64-bit integers, and cell or struct slots
    }
}

}  // namespace volkit::mex_api

void mxArray_tag::describe_as(const mxArray_tag& other) {
    class_id = other.class_id;
    class_name = other.class_name;
    dims = other.dims;
    dims_int = other.dims_int;
    numel = other.numel;
    complex = other.complex;
    sparse = other.sparse;
    numeric = other.numeric;
    logical = other.logical;
}

// Only for built-in classes: an object's name and flags come through describe_as instead.
void mxArray_tag::set_class(int id) {
    class_id = id;
    class_name = class_name_of(id);
    // Numeric covers ids 6 through 15: double, single and every integer class.
    numeric = id >= mxDOUBLE_CLASS && id <= mxUINT64_CLASS;
    logical = id == mxLOGICAL_CLASS;
}

// Normalises as mxArray reports sizes. For example {3} becomes {3,1}, {2,3,1,1} becomes {2,3}, and
// {1,1,1} becomes {1,1}.
void mxArray_tag::set_dims(const size_t* sizes, size_t ndim) {
    dims.assign(sizes, sizes + ndim);
    while (dims.size() < 2) dims.push_back(1);
    while (dims.size() > 2 && dims.back() == 1) dims.pop_back();
    dims_int.clear();
    dims_int.reserve(dims.size());
    // A size past INT32_MAX cannot be given to the 32-bit generation, so it is recorded there as
    // -1.
    for (size_t d : dims) dims_int.push_back(d > size_t{INT32_MAX} ? -1 : static_cast<int>(d));
    // An array with a zero-length dimension holds nothing, however long the
    // others are, even when their product would overflow.
    numel = 0;
    // Returning here also keeps a zero out of the overflow check below, which divides by each
    // size.
    if (std::find(dims.begin(), dims.end(), size_t{0}) != dims.end()) return;
    size_t count = 1;
    for (size_t d : dims) {
        // Checks before multiplying, for example sizes {2^33, 2^33} throw on a 64-bit size_t
        // instead of wrapping to 0.
        if (count > std::numeric_limits<size_t>::max() / d) throw std::bad_alloc();
        count *= d;
    }
    numel = count;
}

namespace {

// The steps run in this order: class, then dims, then elements, then registration. If
// allocate_elements throws, the unique_ptr frees the array before it is ever counted or owned by a
// call.
mxArray* create(mxClassID class_id, size_t ndim, const size_t* dims, bool zero, mxComplexity complexity) {
    auto array = std::make_unique<mxArray_tag>();
    array->set_class(class_id);
    array->complex = complexity == mxCOMPLEX;
    array->set_dims(dims, ndim);
    allocate_elements(*array, zero);
    // From here on, the call in progress owns the array, if there is one.
    return adopt_array(std::move(array));
}

// Sizes of the 32-bit generation; a negative one is an empty dimension.
template <class Int>
mxArray* create_from(mxClassID class_id, Int ndim, const Int* dims, bool zero, mxComplexity complexity) {
    std::vector<size_t> sizes;
    // A negative 32-bit size becomes an empty dimension rather than a huge size_t.
    for (Int i = 0; i < ndim; ++i) sizes.push_back(dims[i] < 0 ? 0 : static_cast<size_t>(dims[i]));
    return create(class_id, sizes.size(), sizes.data(), zero, complexity);
}

// Matrices are always zero-filled.
mxArray* create_matrix(mxClassID class_id, size_t m, size_t n, mxComplexity complexity) {
    const size_t dims[2] = {m, n};
    return create(class_id, 2, dims, true, complexity);
}

// Same rule as create_from: a negative count means an empty dimension.
size_t to_size(int value) { return value < 0 ? 0 : static_cast<size_t>(value); }

}  // namespace

extern "C" {

double* mxGetPr(const mxArray* array) { return static_cast<double*>(mxGetData(array)); }
// Null for any class but char.
mxChar* mxGetChars(const mxArray* array) { return array->class_id == mxCHAR_CLASS ? chars_of(*array) : nullptr; }
void* mxGetData(const mxArray* array) {
    // Elements are read lazily on first request and cached in the mutable data field, so a const
    // input yields the same pointer on every later call.
    if (array->data == nullptr) array->data = read_elements(*array);
    return array->data;
}

size_t mxGetM(const mxArray* array) { return array->dims[0]; }
// The product of every size after the first: a 2x3x4 array reports 12 columns.
size_t mxGetN(const mxArray* array) {
    size_t n = 1;
    for (size_t i = 1; i < array->dims.size(); ++i) n *= array->dims[i];
    return n;
}
size_t mxGetNumberOfElements(const mxArray* array) { return array->numel; }
size_t mxGetElementSize(const mxArray* array) { return element_size_of(array->class_id); }
mxClassID mxGetClassID(const mxArray* array) { return static_cast<mxClassID>(array->class_id); }
const char* mxGetClassName(const mxArray* array) { return array->class_name.c_str(); }

bool mxIsLogical(const mxArray* array) { return array->logical; }
bool mxIsChar(const mxArray* array) { return array->class_id == mxCHAR_CLASS; }
bool mxIsNumeric(const mxArray* array) { return array->numeric; }
bool mxIsComplex(const mxArray* array) { return array->complex; }
bool mxIsSparse(const mxArray* array) { return array->sparse; }
bool mxIsEmpty(const mxArray* array) { return array->numel == 0; }
bool mxIsCell(const mxArray* array) { return array->class_id == mxCELL_CLASS; }
bool mxIsStruct(const mxArray* array) { return array->class_id == mxSTRUCT_CLASS; }
bool mxIsClass(const mxArray* array, const char* class_name) { return array->class_name == class_name; }

char* mxArrayToString(const mxArray* array) {
    if (array->class_id != mxCHAR_CLASS) return nullptr;
    const std::string text = text_of(*array);
    // Taken from mxMalloc, so the block belongs to the call in progress when there is one. The
    // copy includes the terminating NUL.
    auto* result = static_cast<char*>(mxMalloc(text.size() + 1));
    std::memcpy(result, text.c_str(), text.size() + 1);
    return result;
}

int mxGetNumberOfDimensions_700(const mxArray* array) { return static_cast<int>(array->dims.size()); }
// Sizes over INT32_MAX read as -1 here; see set_dims.
const int* mxGetDimensions_700(const mxArray* array) { return array->dims_int.data(); }
size_t mxGetNumberOfDimensions_730(const mxArray* array) { return array->dims.size(); }
const size_t* mxGetDimensions_730(const mxArray* array) { return array->dims.data(); }

mxArray* mxCreateDoubleScalar(double value) {
    mxArray* array = create_matrix(mxDOUBLE_CLASS, 1, 1, mxREAL);
    *mxGetPr(array) = value;
    return array;
}

// Up to the first NUL, as C text ends there.
mxArray* mxCreateString(const char* text) { return adopt_array(text_array(text)); }

mxArray* mxDuplicateArray(const mxArray* array) { return adopt_array(duplicate(*array)); }

void mxDestroyArray(mxArray* array) {
    if (array == nullptr) return;
    // Inside a call, only the call's own arrays: an input is the caller's.
    CallScope* scope = current_call();
    // Within a call, an array the scope does not own, such as an input or one already removed, is
    // left alone. Outside a call, the caller owns it and it is destroyed.
    if (scope != nullptr && !scope->remove_array(array)) return;
    destroy_array(array);
}

mxArray* mxCreateDoubleMatrix_700(int m, int n, mxComplexity complexity) {
    return create_matrix(mxDOUBLE_CLASS, to_size(m), to_size(n), complexity);
}
mxArray* mxCreateNumericMatrix_700(int m, int n, mxClassID class_id, mxComplexity complexity) {
    return create_matrix(class_id, to_size(m), to_size(n), complexity);
}
mxArray* mxCreateUninitNumericArray_700(size_t ndim, int* dims, mxClassID class_id, mxComplexity complexity) {
    // Goes through the int path, so negative sizes become empty dimensions.
    return create_from(class_id, static_cast<int>(ndim), dims, false, complexity);
}
mxArray* mxCreateLogicalArray_700(int ndim, const int* dims) {
    return create_from(mxLOGICAL_CLASS, ndim, dims, true, mxREAL);
}

// The oldest generation, for modules built with MX_COMPAT_UNSUFFIXED; the
// header makes the plain name a macro for the _730 one everywhere else.
#undef mxCreateDoubleMatrix
// Shares the 32-bit path: int sizes, with negatives read as empty.
mxArray* mxCreateDoubleMatrix(int m, int n, mxComplexity complexity) {
    return mxCreateDoubleMatrix_700(m, n, complexity);
}

mxArray* mxCreateDoubleMatrix_730(size_t m, size_t n, mxComplexity complexity) {
    return create_matrix(mxDOUBLE_CLASS, m, n, complexity);
}
mxArray* mxCreateNumericMatrix_730(size_t m, size_t n, mxClassID class_id, mxComplexity complexity) {
    return create_matrix(class_id, m, n, complexity);
}
mxArray* mxCreateNumericArray_730(size_t ndim, const size_t* dims, mxClassID class_id, mxComplexity complexity) {
    return create(class_id, ndim, dims, true, complexity);
}
mxArray* mxCreateUninitNumericArray_730(size_t ndim, size_t* dims, mxClassID class_id, mxComplexity complexity) {
    return create(class_id, ndim, dims, false, complexity);
}
mxArray* mxCreateLogicalArray_730(size_t ndim, const size_t* dims) {
    return create(mxLOGICAL_CLASS, ndim, dims, true, mxREAL);
}
mxArray* mxCreateCellMatrix_730(size_t m, size_t n) { return create_matrix(mxCELL_CLASS, m, n, mxREAL); }
// Only an m-by-n struct array of the struct class is made; the field names and count are not used.
mxArray* mxCreateStructMatrix_730(size_t m, size_t n, int nfields, const char** field_names) {
    (void)nfields;  // fields are the backend's business; none of the gateways makes a struct
    (void)field_names;
    return create_matrix(mxSTRUCT_CLASS, m, n, mxREAL);
}

void* mxMalloc(size_t bytes) { return adopt_block(bytes, false); }

void* mxCalloc(size_t count, size_t bytes) {
    // Rejects a count times size that would wrap, for example count 2^62 with 8-byte elements on a
    // 64-bit size_t. A zero size needs no check.
    if (bytes != 0 && count > std::numeric_limits<size_t>::max() / bytes) throw std::bad_alloc();
    return adopt_block(count * bytes, true);
}

void mxFree(void* pointer) {
    if (pointer == nullptr) return;
    // Inside a call, only the call's own blocks: another's is left alone
    // rather than freed twice.
    CallScope* scope = current_call();
    // Same rule as mxDestroyArray, for blocks: one the current call does not own is not freed, so
    // a block is never freed twice.
    if (scope != nullptr && !scope->remove_block(pointer)) return;
    free_block(pointer);
}

}  // extern "C"
