/*
 * Wraps host arrays and module files for C++ callers. Each Array owns at most one mxArray: copies
 * duplicate it through mxDuplicateArray, destruction goes through destroy_array, and release hands
 * ownership away. Module resolves mexFunction through a process-wide cache of loaded files.
 * Module::call runs that entry inside a CallScope made current by ActiveCall. It turns a raised
 * Abort or escaping std::exception into a failed CallResult, keeps only the outputs it takes back
 * from the scope, and collects what the call printed.
 */
#include "mexhost.hpp"

#if defined(_WIN32)
#include "windows_api.hpp"
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "backend.hpp"
#include "call_scope.hpp"
#include "host_state.hpp"

namespace volkit {

using mex_api::Abort;
using mex_api::CallScope;

// Each copy gets its own duplicate, so the two Arrays never share or double-free an mxArray; an
// empty Array copies as empty.
Array::Array(const Array& other) : array_(other.array_ ? mxDuplicateArray(other.array_) : nullptr) {}

// Copy-and-swap: the by-value parameter is already a copy or a moved-from value, and after the
// swap its destructor frees the old array.
Array& Array::operator=(Array other) noexcept {
    std::swap(array_, other.array_);
    return *this;
}

Array::~Array() { mex_api::destroy_array(array_); }

// Leaves this Array empty so its destructor frees nothing; the caller now owns the pointer.
mxArray* Array::release() noexcept { return std::exchange(array_, nullptr); }

// An empty vector keeps the array as created; otherwise exactly m*n values are copied in column
// order, e.g. m=2, n=3 takes 6 values, and values 0 and 1 form the first column.
Array Array::matrix(size_t m, size_t n, const std::vector<double>& column_major) {
    Array result(mxCreateDoubleMatrix_730(m, n, mxREAL));
    if (!column_major.empty()) {
        if (column_major.size() != m * n) throw std::invalid_argument("matrix: m*n values expected");
        std::copy(column_major.begin(), column_major.end(), mxGetPr(result.get()));
    }
    return result;
}

// A column is values.size()×1 and a row is 1×values.size().
Array Array::column(const std::vector<double>& values) { return matrix(values.size(), 1, values); }
Array Array::row(const std::vector<double>& values) { return matrix(1, values.size(), values); }
Array Array::scalar(double value) { return Array(mxCreateDoubleScalar(value)); }

Array Array::numeric(mxClassID class_id, const std::vector<size_t>& dims) {
    return Array(mxCreateNumericArray_730(dims.size(), dims.data(), class_id, mxREAL));
}

Array Array::complex_matrix(size_t m, size_t n) { return Array(mxCreateDoubleMatrix_730(m, n, mxCOMPLEX)); }
Array Array::char_row(const std::string& text) { return Array(mex_api::adopt_array(mex_api::text_array(text))); }

// A 1×1 object of class "string" whose text is held in its storage's object_text rather than in
// elements.
Array Array::string_object(const std::string& text) {
    auto object = std::make_unique<mxArray_tag>();
    object->class_id = mxOBJECT_CLASS;
    object->class_name = "string";
    const size_t one[2] = {1, 1};
    object->set_dims(one, 2);
    mex_api::allocate_elements(*object, true);
    // storage is only created by allocate_elements, so this assignment must come after it.
    object->storage->object_text = text;
    return Array(mex_api::adopt_array(std::move(object)));
}

Array Array::cell(size_t m, size_t n) { return Array(mxCreateCellMatrix_730(m, n)); }
Array Array::structure(size_t m, size_t n) { return Array(mxCreateStructMatrix_730(m, n, 0, nullptr)); }

std::vector<size_t> Array::dims() const {
    const size_t* dims = mxGetDimensions_730(array_);
    return {dims, dims + mxGetNumberOfDimensions_730(array_)};
}

// Reads only the real part, numel() values.
std::vector<double> Array::values() const {
    if (class_id() != mxDOUBLE_CLASS) throw std::logic_error("values: not a double array");
    const double* data = mxGetPr(array_);
    return {data, data + numel()};
}

namespace {

using Entry = void (*)(int, mxArray**, int, const mxArray**);

// The platform's loader. Modules stay loaded, as a host keeps its modules:
// unloading one would orphan what its runtime libraries allocated.
#if defined(_WIN32)
void* open_library(const std::string& path, std::string& error) {
    HMODULE handle = LoadLibraryA(path.c_str());
    // Only the numeric error code is reported, as text.
    if (handle == nullptr) error = "Windows error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(handle);
}

void* find_symbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
#else
void* open_library(const std::string& path, std::string& error) {
    // RTLD_NOW resolves every symbol at load, so unresolved imports fail here rather than at the
    // first call; RTLD_LOCAL keeps the module's symbols out of lookups made for later loads.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) error = dlerror();
    return handle;
}

void* find_symbol(void* handle, const char* name) { return dlsym(handle, name); }
#endif

// The loaded copy of a module file, loaded on first use.
void* load_library(const std::string& path) {
    // The cache is keyed by the path string as given, so two spellings of one file get separate
    // entries; the mutex serializes loads from different threads.
    static std::mutex mutex;
    static std::map<std::string, void*> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = loaded.find(path);
    if (found != loaded.end()) return found->second;
    std::string error;
    void* handle = open_library(path, error);
    // A failed load is not cached, so a later request for the same path tries again.
    if (handle == nullptr) throw std::runtime_error("cannot load module " + path + ": " + error);
    loaded.emplace(path, handle);
    return handle;
}

Entry load_entry(const std::string& path) {
    auto entry = reinterpret_cast<Entry>(find_symbol(load_library(path), "mexFunction"));
    if (entry == nullptr) throw std::runtime_error("module " + path + " exports no mexFunction");
    return entry;
}

}  // namespace

// Loading happens at construction, so a missing file or missing mexFunction makes the constructor
// throw.
Module::Module(const std::string& path) : path_(path), entry_(load_entry(path)) {}

CallResult Module::call(int nlhs, const std::vector<Array>& inputs) const {
    std::vector<const mxArray*> rhs;
    // The inputs keep ownership; the module only sees borrowed pointers, and an empty Array is
    // passed as null.
    for (const Array& input : inputs) rhs.push_back(input.get());
    // Slot 0 exists even when no output is requested.
    std::vector<mxArray*> lhs(static_cast<size_t>(std::max(nlhs, 1)), nullptr);

    CallResult result;
    CallScope scope;
    {
        // The inner braces end ActiveCall before the outputs are taken back and the printed text
        // is moved out.
        const mex_api::ActiveCall active(scope);
        try {
            entry_(nlhs, lhs.data(), static_cast<int>(rhs.size()), rhs.data());
        } catch (const Abort& abort) {
            result.failed = true;
            result.identifier = abort.identifier;
            result.message = abort.message;
        } catch (const std::exception& escaped) {
            result.failed = true;
            result.identifier = "mexhost:uncaughtException";
            result.message = escaped.what();
        }
    }
    // A failed call returns no outputs at all, whatever slots it filled.
    if (!result.failed) {
        // The outputs outlive the call; whatever else it made dies with scope.
        for (mxArray* output : lhs)
            result.outputs.emplace_back(output != nullptr && scope.remove_array(output) ? output : nullptr);
    }
    // Taken even on failure, so text printed before the error is kept.
    result.printed = std::move(scope.printed);
    return result;
}

size_t live_allocations() { return mex_api::live_allocations(); }

// Loads the file if needed, so an unloadable path throws rather than returning null.
void* module_symbol(const std::string& path, const char* name) { return find_symbol(load_library(path), name); }

// For example directory "lib" and function "f" give "lib/f" followed by MEX_MODULE_SUFFIX; the
// separator is "/" on every platform.
std::string module_path(const std::string& directory, const std::string& function) {
    return directory + "/" + function + MEX_MODULE_SUFFIX;
}

}  // namespace volkit
