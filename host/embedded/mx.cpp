// libmx of the embedded host: the array model, the call in progress and the
// C API. Host memory itself is in memory.cpp.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "host_state.hpp"

namespace volkit::detail {
namespace {

// Incremented by new_array and allocate_block and decremented by destroy_array and release_block;
// atomic because any thread may allocate.
std::atomic<size_t> live_count{0};
// One per thread, so calls running on different threads each collect into their own scope.
thread_local CallScope* active_call = nullptr;

// Returns element_size times every dimension, e.g. dims {3, 4} with element_size 8 give 96;
// passing 1 yields the element count.
size_t checked_product(const size_t* dims, size_t ndim, size_t element_size) {
    // An array with a zero-length dimension holds nothing, however long the
    // others are, even when their product would overflow.
    if (std::find(dims, dims + ndim, size_t{0}) != dims + ndim) return 0;
    size_t total = element_size;
    for (size_t i = 0; i < ndim; ++i) {
        // Checked before multiplying, so total*dims[i] can never wrap; an overflow throws
        // std::bad_alloc like any other failed allocation.
        if (dims[i] != 0 && total > std::numeric_limits<size_t>::max() / dims[i]) throw std::bad_alloc();
        total *= dims[i];
    }
    return total;
}

// Text crosses the C API as UTF-8 and is held as UTF-16 code units, as char
// arrays are; both directions together give back any valid UTF-8 text. A
// byte that starts no valid sequence stands for itself (as Latin-1), so no
// input is lost or rejected.
std::u16string utf16_from_utf8(const std::string& text) {
    std::u16string units;
    const auto* s = reinterpret_cast<const unsigned char*>(text.c_str());
    const auto* const end = s + text.size();
    while (s < end) {
        // Leads C0, C1 and F5 to FF match no branch and keep continuation 0, so they are taken as
        // single units just like ASCII bytes.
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
        // Stops at the end of the text or at the first byte that is not a continuation byte; k
        // then stays at or below continuation, which marks a truncated sequence.
        for (; k <= continuation && s + k < end && (s[k] & 0xC0) == 0x80; ++k) c = (c << 6) | (s[k] & 0x3F);
        // Rejects overlong three- and four-byte forms, encoded surrogates, and values above
        // 0x10FFFF; overlong two-byte forms are already excluded by the C2 lower bound.
        const bool valid = k > continuation && !(continuation == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) &&
                           !(continuation == 3 && (c < 0x10000 || c > 0x10FFFF));
        // Only the lead is consumed, so the bytes after it are read again as leads of their own.
        if (!valid) {
            units += static_cast<char16_t>(lead);
            ++s;
            continue;
        }
        // Values above the BMP become a surrogate pair, e.g. 0x1F600: 0x1F600−0x10000 = 0xF600,
        // whose top bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
        if (c >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(c);
        }
        // Example: bytes C3 A9 give c = (0x03 << 6) | 0x29 = 0xE9, stored as one unit, and s
        // advances two bytes.
        s += continuation + 1;
    }
    return units;
}

// Pairs are joined only when a high unit is directly followed by a low one; a lone surrogate is
// written as its own three-byte sequence.
std::string utf8_from_utf16(const mxChar* units, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // The ++i consumes the low unit, e.g. 0xD83D 0xDE00 give 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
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

// char elements are 2 bytes because they hold UTF-16 code units; object arrays keep no element
// data, so their size is 0.
size_t element_size_of(mxClassID class_id) {
    switch (class_id) {
        case mxLOGICAL_CLASS:
        case mxINT8_CLASS:
        case mxUINT8_CLASS: return 1;
        case mxCHAR_CLASS:
        case mxINT16_CLASS:
        case mxUINT16_CLASS: return 2;
        case mxSINGLE_CLASS:
        case mxINT32_CLASS:
        case mxUINT32_CLASS: return 4;
        case mxOBJECT_CLASS: return 0;
        default: return 8;  // double, 64-bit integers, and cell or struct slots
    }
}

}  // namespace

// Registering the block with the active call lets reclaim free it when the module never calls
// mxFree.
void* allocate_block(size_t bytes, bool zero) {
    void* block = allocate(bytes, zero);
    ++live_count;
    if (CallScope* scope = active_call) scope->blocks.push_back(block);
    return block;
}

// The count drops whether or not the block was ever registered with a scope.
void release_block(void* pointer) {
    release(pointer);
    --live_count;
}

CallScope* current_call() { return active_call; }
void set_current_call(CallScope* scope) { active_call = scope; }

// Removes every entry for this array so reclaim will not destroy it; the array itself is left
// alone.
void adopt(CallScope& scope, mxArray* array) {
    auto& arrays = scope.arrays;
    arrays.erase(std::remove(arrays.begin(), arrays.end(), array), arrays.end());
}

// Destroys whatever the scope still holds and clears both lists, so a second reclaim does nothing.
void reclaim(CallScope& scope) {
    for (mxArray* array : scope.arrays) destroy_array(array);
    for (void* block : scope.blocks) release_block(block);
    scope.arrays.clear();
    scope.blocks.clear();
}

// Dimensions are normalized to at least two, with trailing ones past the second dropped: no dims
// give 1×1, {5} gives 5×1 and {2, 3, 1, 1} gives 2×3.
mxArray* new_array(mxClassID class_id, size_t ndim, const size_t* dims, bool zero, bool complex) {
    auto* array = new mxArray_tag;
    array->class_id = class_id;
    array->dims.assign(dims, dims + ndim);
    while (array->dims.size() < 2) array->dims.push_back(1);
    while (array->dims.size() > 2 && array->dims.back() == 1) array->dims.pop_back();
    // The int view for the _700 API; a dimension above INT32_MAX is reported there as −1.
    for (size_t d : array->dims) array->dims_int.push_back(d > size_t{INT32_MAX} ? -1 : static_cast<int>(d));
    array->element_size = element_size_of(class_id);
    try {
        array->numel = checked_product(array->dims.data(), array->dims.size(), 1);
        const size_t bytes = checked_product(array->dims.data(), array->dims.size(), array->element_size);
        array->real = allocate(bytes, zero);
        if (complex) array->imag = allocate(bytes, zero);
    } catch (...) {
        release(array->real);
        delete array;
        throw;
    }
    // Counted and registered only after everything succeeded, so a failed creation leaves
    // live_count and the scope unchanged.
    ++live_count;
    if (CallScope* scope = active_call) scope->arrays.push_back(array);
    return array;
}

void destroy_array(mxArray* array) {
    if (array == nullptr) return;
    release(array->real);
    release(array->imag);
    delete array;
    --live_count;
}

size_t live_allocations() { return live_count.load(); }

// Empty text gives a 0×0 array, otherwise 1×N where N counts UTF-16 units, not characters: "é"
// gives 1×1 and 0x1F600 gives 1×2.
mxArray* char_row(const std::string& text) {
    const std::u16string units = utf16_from_utf8(text);
    const size_t dims[2] = {units.empty() ? 0u : 1u, units.size()};
    mxArray* array = new_array(mxCHAR_CLASS, 2, dims, true, false);
    std::copy(units.begin(), units.end(), static_cast<mxChar*>(array->real));
    return array;
}

}  // namespace volkit::detail

using namespace volkit::detail;

namespace {

mxArray* create(mxClassID class_id, size_t ndim, const size_t* dims, bool zero, mxComplexity complexity) {
    return new_array(class_id, ndim, dims, zero, complexity == mxCOMPLEX);
}

// Negative dimensions are clamped to 0, giving an empty array instead of a huge size_t.
template <class Int>
mxArray* create_from(mxClassID class_id, Int ndim, const Int* dims, bool zero, mxComplexity complexity) {
    std::vector<size_t> sizes;
    for (Int i = 0; i < ndim; ++i) sizes.push_back(dims[i] < 0 ? 0 : static_cast<size_t>(dims[i]));
    return create(class_id, sizes.size(), sizes.data(), zero, complexity);
}

// Matrices are always zero-filled.
mxArray* create_matrix(mxClassID class_id, size_t m, size_t n, mxComplexity complexity) {
    const size_t dims[2] = {m, n};
    return create(class_id, 2, dims, true, complexity);
}

size_t to_size(int value) { return value < 0 ? 0 : static_cast<size_t>(value); }

}  // namespace

extern "C" {

// No class check: any array's real buffer is returned as doubles.
double* mxGetPr(const mxArray* array) { return static_cast<double*>(array->real); }
void* mxGetData(const mxArray* array) { return array->real; }
// Null for any class but char.
mxChar* mxGetChars(const mxArray* array) {
    return array->class_id == mxCHAR_CLASS ? static_cast<mxChar*>(array->real) : nullptr;
}

size_t mxGetM(const mxArray* array) { return array->dims[0]; }
// The product of every dimension after the first, e.g. 2×3×4 gives N = 12.
size_t mxGetN(const mxArray* array) {
    size_t n = 1;
    for (size_t i = 1; i < array->dims.size(); ++i) n *= array->dims[i];
    return n;
}
size_t mxGetNumberOfElements(const mxArray* array) { return array->numel; }
size_t mxGetElementSize(const mxArray* array) { return array->element_size; }
mxClassID mxGetClassID(const mxArray* array) { return array->class_id; }

// Object arrays report their object_class; that pointer stays valid only while the array lives and
// object_class is unchanged.
const char* mxGetClassName(const mxArray* array) {
    switch (array->class_id) {
        case mxCELL_CLASS: return "cell";
        case mxSTRUCT_CLASS: return "struct";
        case mxLOGICAL_CLASS: return "logical";
        case mxCHAR_CLASS: return "char";
        case mxDOUBLE_CLASS: return "double";
        case mxSINGLE_CLASS: return "single";
        case mxINT8_CLASS: return "int8";
        case mxUINT8_CLASS: return "uint8";
        case mxINT16_CLASS: return "int16";
        case mxUINT16_CLASS: return "uint16";
        case mxINT32_CLASS: return "int32";
        case mxUINT32_CLASS: return "uint32";
        case mxINT64_CLASS: return "int64";
        case mxUINT64_CLASS: return "uint64";
        case mxOBJECT_CLASS: return array->object_class.c_str();
        default: return "unknown";
    }
}

bool mxIsLogical(const mxArray* array) { return array->class_id == mxLOGICAL_CLASS; }
bool mxIsChar(const mxArray* array) { return array->class_id == mxCHAR_CLASS; }
// Depends on the numeric classes having ids between mxDOUBLE_CLASS and mxUINT64_CLASS in mex.h.
bool mxIsNumeric(const mxArray* array) {
    return array->class_id >= mxDOUBLE_CLASS && array->class_id <= mxUINT64_CLASS;
}
// An array is complex exactly when it has an imaginary buffer.
bool mxIsComplex(const mxArray* array) { return array->imag != nullptr; }
bool mxIsSparse(const mxArray*) { return false; }
bool mxIsEmpty(const mxArray* array) { return array->numel == 0; }
bool mxIsCell(const mxArray* array) { return array->class_id == mxCELL_CLASS; }
bool mxIsStruct(const mxArray* array) { return array->class_id == mxSTRUCT_CLASS; }
bool mxIsClass(const mxArray* array, const char* class_name) {
    return std::strcmp(mxGetClassName(array), class_name) == 0;
}

// The buffer comes from mxMalloc, so it is counted and, during a call, belongs to the scope until
// mxFree; non-char arrays give null, and embedded NUL characters cut off what a C reader sees.
char* mxArrayToString(const mxArray* array) {
    if (array->class_id != mxCHAR_CLASS) return nullptr;
    const std::string text = utf8_from_utf16(static_cast<const mxChar*>(array->real), array->numel);
    auto* result = static_cast<char*>(mxMalloc(text.size() + 1));
    std::memcpy(result, text.c_str(), text.size() + 1);
    return result;
}

int mxGetNumberOfDimensions_700(const mxArray* array) { return static_cast<int>(array->dims.size()); }
// May contain −1 for a dimension too large for int.
const int* mxGetDimensions_700(const mxArray* array) { return array->dims_int.data(); }
size_t mxGetNumberOfDimensions_730(const mxArray* array) { return array->dims.size(); }
const size_t* mxGetDimensions_730(const mxArray* array) { return array->dims.data(); }

mxArray* mxCreateDoubleScalar(double value) {
    mxArray* array = create_matrix(mxDOUBLE_CLASS, 1, 1, mxREAL);
    *mxGetPr(array) = value;
    return array;
}

// The text is read as a C string, so it ends at the first NUL.
mxArray* mxCreateString(const char* text) { return volkit::detail::char_row(text); }

// Created uninitialized because every byte is then copied; the copy is counted and, during a call,
// registered with the scope like any new array.
mxArray* mxDuplicateArray(const mxArray* array) {
    mxArray* copy = create(array->class_id, array->dims.size(), array->dims.data(), false,
                           array->imag != nullptr ? mxCOMPLEX : mxREAL);
    const size_t bytes = array->numel * array->element_size;
    if (bytes > 0) std::memcpy(copy->real, array->real, bytes);
    if (bytes > 0 && array->imag != nullptr) std::memcpy(copy->imag, array->imag, bytes);
    copy->object_class = array->object_class;
    copy->object_text = array->object_text;
    return copy;
}

void mxDestroyArray(mxArray* array) {
    if (array == nullptr) return;
    // Taken out of the scope first, so reclaim will not destroy the same array a second time.
    if (CallScope* scope = current_call()) adopt(*scope, array);
    destroy_array(array);
}

// Negative sizes become 0 through to_size.
mxArray* mxCreateDoubleMatrix_700(int m, int n, mxComplexity complexity) {
    return create_matrix(mxDOUBLE_CLASS, to_size(m), to_size(n), complexity);
}
mxArray* mxCreateNumericMatrix_700(int m, int n, mxClassID class_id, mxComplexity complexity) {
    return create_matrix(class_id, to_size(m), to_size(n), complexity);
}
mxArray* mxCreateUninitNumericArray_700(size_t ndim, int* dims, mxClassID class_id, mxComplexity complexity) {
    return create_from(class_id, static_cast<int>(ndim), dims, false, complexity);
}
mxArray* mxCreateLogicalArray_700(int ndim, const int* dims) {
    return create_from(mxLOGICAL_CLASS, ndim, dims, true, mxREAL);
}

// The oldest generation, for modules built with MX_COMPAT_UNSUFFIXED; the
// header makes the plain name a macro for the _730 one everywhere else.
#undef mxCreateDoubleMatrix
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
// Cell and struct slots take 8 bytes each and start zeroed.
mxArray* mxCreateCellMatrix_730(size_t m, size_t n) { return create_matrix(mxCELL_CLASS, m, n, mxREAL); }
// Field count and names are ignored; the struct is created with no fields.
mxArray* mxCreateStructMatrix_730(size_t m, size_t n, int, const char**) {
    return create_matrix(mxSTRUCT_CLASS, m, n, mxREAL);
}

// The contents are not initialized.
void* mxMalloc(size_t bytes) { return allocate_block(bytes, false); }

void* mxCalloc(size_t count, size_t bytes) {
    // Rejects count*bytes above SIZE_MAX before multiplying, e.g. count = SIZE_MAX with bytes = 2
    // throws std::bad_alloc.
    if (bytes != 0 && count > std::numeric_limits<size_t>::max() / bytes) throw std::bad_alloc();
    return allocate_block(count * bytes, true);
}

void mxFree(void* pointer) {
    if (pointer == nullptr) return;
    // Unregistering first keeps reclaim from releasing the block again.
    if (CallScope* scope = current_call()) {
        auto& blocks = scope->blocks;
        blocks.erase(std::remove(blocks.begin(), blocks.end(), pointer), blocks.end());
    }
    release_block(pointer);
}

}  // extern "C"
