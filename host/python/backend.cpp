// The NumPy backend of the MEX API (host/api): the calls that mex.h declares,
// answered over NumPy arrays for the Python build of every module (see
// python_binding.hpp).
//
// Written against the CPython and NumPy C APIs directly rather than pybind11:
// the binding is one function per module taking positional arguments, and a
// call on scalars must cost little more than a NumPy ufunc call on a
// one-element array, which the vectorcall protocol gives without a layer of
// argument casting in between.
//
// The GIL is released while a gateway runs. Inputs are converted before
// (their elements are at hand when the gateway asks), outputs are handed to
// Python after; the few calls a gateway makes that need Python in between
// (creating an output array, text conversions) take the GIL back for their
// own duration with PyGILState_Ensure, which works whether or not the
// calling thread holds it.
//
// Like the .oct build, every module is its own extension with the API
// compiled in with hidden visibility: each gateway defines the same symbol
// mexFunction, and each extension exports only its PyInit function, so no
// two modules' copies meet.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#define PY_ARRAY_UNIQUE_SYMBOL volkit_numpy_api
#include <numpy/arrayobject.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "backend.hpp"
#include "call_scope.hpp"
#include "host_memory.hpp"
#include "huge_pages.hpp"
#include "interrupts.hpp"
#include "python_binding.hpp"

namespace {

// A Python error is already set; the call unwinds to return null.
struct PythonError {};

struct Scalar {
    alignas(8) unsigned char bytes[8];
};

// Holds the GIL for its lifetime, taken back if the thread had released it.
class GilHold {
public:
    GilHold() : state_(PyGILState_Ensure()) {}
    ~GilHold() { PyGILState_Release(state_); }
    GilHold(const GilHold&) = delete;
    GilHold& operator=(const GilHold&) = delete;

private:
    PyGILState_STATE state_;
};

// Releases the GIL for its lifetime (the thread must hold it).
class GilRelease {
public:
    GilRelease() : saved_(PyEval_SaveThread()) {}
    ~GilRelease() { PyEval_RestoreThread(saved_); }
    GilRelease(const GilRelease&) = delete;
    GilRelease& operator=(const GilRelease&) = delete;

private:
    PyThreadState* saved_;
};

PyObject* checked(PyObject* object) {
    if (object == nullptr) throw PythonError{};
    return object;
}

// Owns one reference to a Python object and gives it up when destroyed, on
// every path: each new reference the backend takes is held by one of these
// from the moment it is had. Used with the GIL held.
class PyRef {
public:
    PyRef() = default;
    explicit PyRef(PyObject* object) : object_(object) {}
    PyRef(PyRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    PyRef& operator=(PyRef&& other) noexcept {
        reset(std::exchange(other.object_, nullptr));
        return *this;
    }
    ~PyRef() { Py_XDECREF(object_); }

    PyObject* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // A new reference for the caller (handing it to Python), kept as well.
    PyObject* share() const {
        Py_XINCREF(object_);
        return object_;
    }
    // The reference itself, for the caller, no longer owned here.
    PyObject* release() { return std::exchange(object_, nullptr); }
    void reset(PyObject* object = nullptr) { Py_XDECREF(std::exchange(object_, object)); }

private:
    PyObject* object_ = nullptr;
};

// A new reference, owned; a null one (a Python error set) unwinds the call.
PyRef owned(PyObject* object) { return PyRef(checked(object)); }

// A borrowed reference, now owned as well.
PyRef borrowed(PyObject* object) {
    Py_INCREF(object);
    return PyRef(object);
}

// NumPy's allocator for the outputs of a huge page and more: host memory,
// whose large blocks are mappings of their own advised as huge pages. From
// NumPy's calloc they get 4 KiB pages, whose first writes cost more than the
// core's work on them (several times a NumPy expression's time here). The
// arrays keep the handler and free through it, so they own their memory.
void* handler_malloc(void*, size_t bytes) {
    try {
        return volkit::allocate_host_memory(bytes, false);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* handler_calloc(void*, size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    try {
        return volkit::allocate_host_memory(count * size, true);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* handler_realloc(void*, void* block, size_t bytes) {
    try {
        return volkit::reallocate_host_memory(block, bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void handler_free(void*, void* block, size_t) { volkit::release_host_memory(block); }

PyDataMem_Handler host_memory_handler = {
    "volkit_host_memory", 1, {nullptr, handler_malloc, handler_calloc, handler_realloc, handler_free}};
PyObject* host_memory_capsule = nullptr;

// A new Fortran-ordered NumPy array, large ones in host memory.
PyObject* new_numpy_array(int ndim, npy_intp* dims, int type, size_t bytes, bool zero) {
    PyObject* previous = nullptr;
    const bool huge = volkit::wants_huge_pages(bytes);
    if (huge) {
        previous = PyDataMem_SetHandler(host_memory_capsule);
        if (previous == nullptr) return nullptr;
    }
    PyObject* array = zero ? PyArray_ZEROS(ndim, dims, type, 1) : PyArray_EMPTY(ndim, dims, type, 1);
    if (huge) {
        // The handler put back and the one it replaces are both new references.
        const PyRef restored(previous);
        const PyRef replaced(PyDataMem_SetHandler(previous));
    }
    return array;
}

}  // namespace

namespace volkit::mex_api {

struct Storage {
    // The NumPy array holding the elements (an input, possibly its aligned
    // Fortran-ordered copy, or an output), or null.
    PyRef object;
    // A char array: its text as UTF-8 (file system bytes for a path given
    // as such) and as the UTF-16 code units a gateway reads.
    std::string text;
    std::u16string units;
    // Zeroed elements for an array whose class NumPy cannot hand over as
    // MATLAB lays it out (a gateway that reads one reads zeros).
    void* zeros = nullptr;

    ~Storage() {
        std::free(zeros);
        if (object) {
            const GilHold gil;
            object.reset();
        }
    }
};

void StorageDeleter::operator()(Storage* storage) const noexcept { delete storage; }

namespace {

// The NumPy type of a class whose elements NumPy holds as MATLAB does; -1
// for any other class.
int numpy_type_of(int class_id) {
    switch (class_id) {
        case kLogicalClass: return NPY_BOOL;
        case kCharClass: return NPY_UINT16;
        case kDoubleClass: return NPY_FLOAT64;
        case kSingleClass: return NPY_FLOAT32;
        case 8: return NPY_INT8;
        case 9: return NPY_UINT8;
        case 10: return NPY_INT16;
        case 11: return NPY_UINT16;
        case 12: return NPY_INT32;
        case 13: return NPY_UINT32;
        case 14: return NPY_INT64;
        case kUint64Class: return NPY_UINT64;
        default: return -1;
    }
}

// The class of a NumPy dtype, by kind and size (int64 and longlong alike);
// kUnknownClass for a dtype MATLAB has no class for.
int class_of(const PyArray_Descr* descr) {
    const int size = static_cast<int>(descr->elsize);
    auto by_size = [size](int one, int two, int four, int eight) {
        return size == 1 ? one : size == 2 ? two : size == 4 ? four : size == 8 ? eight : kUnknownClass;
    };
    switch (descr->kind) {
        case 'b': return kLogicalClass;
        case 'f':
        case 'c': return size == 8 * (descr->kind == 'c' ? 2 : 1)   ? kDoubleClass
                         : size == 4 * (descr->kind == 'c' ? 2 : 1) ? kSingleClass
                                                                    : kUnknownClass;
        case 'i': return by_size(8, 10, 12, 14);
        case 'u': return by_size(9, 11, 13, kUint64Class);
        default: return kUnknownClass;
    }
}

// MATLAB's dimensions of a NumPy array: a 0-d array is 1×1 and a 1-d array
// of n elements an n×1 column.
void set_dims(mxArray_tag& array, PyArrayObject* numpy) {
    size_t sizes[NPY_MAXDIMS];
    const int ndim = PyArray_NDIM(numpy);
    for (int i = 0; i < ndim; ++i) sizes[i] = static_cast<size_t>(PyArray_DIM(numpy, i));
    array.set_dims(sizes, static_cast<size_t>(ndim));
}

// Text for a char array: UTF-8 bytes (for a path, the file system's own
// bytes, undecodable ones included) and UTF-16 code units, both by Python's
// codecs.
void set_text(mxArray_tag& array, PyObject* text) {
    const PyRef bytes = owned(PyUnicode_EncodeFSDefault(text));
    array.storage->text.assign(PyBytes_AS_STRING(bytes.get()), static_cast<size_t>(PyBytes_GET_SIZE(bytes.get())));
    const PyRef units = owned(PyUnicode_AsEncodedString(text, "utf-16-le", "surrogatepass"));
    const auto* first = reinterpret_cast<const unsigned char*>(PyBytes_AS_STRING(units.get()));
    const size_t count = static_cast<size_t>(PyBytes_GET_SIZE(units.get())) / 2;
    std::u16string& held = array.storage->units;
    held.resize(count);
    for (size_t i = 0; i < count; ++i) held[i] = static_cast<char16_t>(first[2 * i] | (first[2 * i + 1] << 8));
    array.set_class(kCharClass);
    const size_t dims[2] = {count == 0 ? 0u : 1u, count};
    array.set_dims(dims, 2);
    array.data = held.data();
}

// A NumPy array (or what numpy.asarray makes of an object) as the host array:
// aligned, native and Fortran-ordered arrays are read in place, others are
// copied once. Python numbers, lists and tuples are MATLAB's literals:
// integers become double, as MATLAB's literals are. Any other object
// (a memoryview, one with __array__) is an array and keeps its dtype.
void set_numpy(mxArray_tag& array, PyObject* object) {
    const bool literal = !PyArray_IsScalar(object, Generic) && (PyLong_Check(object) || PyFloat_Check(object) ||
                                                                PyComplex_Check(object) || PyList_Check(object) ||
                                                                PyTuple_Check(object));
    constexpr int kInPlace = NPY_ARRAY_F_CONTIGUOUS | NPY_ARRAY_ALIGNED | NPY_ARRAY_NOTSWAPPED;
    // An array already laid out as MATLAB's is taken as it is, without
    // NumPy's general conversion.
    const bool as_is =
        PyArray_Check(object) && PyArray_ISNOTSWAPPED(reinterpret_cast<PyArrayObject*>(object)) &&
        PyArray_CHKFLAGS(reinterpret_cast<PyArrayObject*>(object), NPY_ARRAY_F_CONTIGUOUS | NPY_ARRAY_ALIGNED);
    PyRef& held = array.storage->object;
    held = as_is ? borrowed(object) : owned(PyArray_FROM_OF(object, kInPlace));
    auto* typed = reinterpret_cast<PyArrayObject*>(held.get());
    const char kind = PyArray_DESCR(typed)->kind;
    if (literal && (kind == 'i' || kind == 'u')) {
        held = owned(PyArray_CastToType(typed, PyArray_DescrFromType(NPY_FLOAT64), 1));
        typed = reinterpret_cast<PyArrayObject*>(held.get());
    }
    const int class_id = class_of(PyArray_DESCR(typed));
    array.set_class(class_id);
    if (class_id == kUnknownClass) {
        // Named as NumPy names the dtype, for the gateways' messages.
        const PyRef name = owned(PyObject_GetAttrString(reinterpret_cast<PyObject*>(PyArray_DESCR(typed)), "name"));
        const char* text = PyUnicode_AsUTF8(name.get());
        array.class_name = text != nullptr ? text : "unknown";
        PyErr_Clear();
    }
    set_dims(array, typed);
    if (PyArray_DESCR(typed)->kind == 'c') {
        // mex.h reads the real part of a complex array as its data.
        array.complex = true;
        const PyRef real = owned(PyObject_GetAttrString(held.get(), "real"));
        held = owned(PyArray_FROM_OF(real.get(), NPY_ARRAY_F_CONTIGUOUS | NPY_ARRAY_ALIGNED));
        typed = reinterpret_cast<PyArrayObject*>(held.get());
    }
    if (class_id != kUnknownClass) array.data = PyArray_DATA(typed);
}

// The one element of a Python float, int or bool lives in a slot of the
// call, without storage of its own: a call on scalars makes fewer allocations.
template <class Value>
void set_scalar(mxArray_tag& array, int class_id, Value value, Scalar& slot) {
    array.set_class(class_id);
    const size_t dims[2] = {1, 1};
    array.set_dims(dims, 2);
    std::memcpy(slot.bytes, &value, sizeof value);
    array.data = slot.bytes;
}

// An argument as a host array of the call.
const mxArray_tag* wrap(PyObject* object, Scalar& slot) {
    auto array = std::make_unique<mxArray_tag>();
    if (PyFloat_CheckExact(object)) {
        set_scalar(*array, kDoubleClass, PyFloat_AS_DOUBLE(object), slot);
        return adopt_array(std::move(array));
    }
    if (PyBool_Check(object)) {
        set_scalar(*array, kLogicalClass, static_cast<unsigned char>(object == Py_True), slot);
        return adopt_array(std::move(array));
    }
    if (PyLong_CheckExact(object)) {
        const double value = PyLong_AsDouble(object);
        if (value == -1.0 && PyErr_Occurred()) throw PythonError{};
        set_scalar(*array, kDoubleClass, value, slot);
        return adopt_array(std::move(array));
    }
    array->storage.reset(new Storage);
    if (PyUnicode_Check(object)) {
        set_text(*array, object);
    } else if (PyBytes_Check(object) || (!PyArray_Check(object) && PyObject_HasAttrString(object, "__fspath__"))) {
        // A path as bytes or a path object: its text, decoded as the file
        // system encodes names.
        const PyRef path = owned(PyOS_FSPath(object));
        const PyRef text = PyBytes_Check(path.get()) ? owned(PyUnicode_DecodeFSDefaultAndSize(
                                                           PyBytes_AS_STRING(path.get()), PyBytes_GET_SIZE(path.get())))
                                                     : borrowed(path.get());
        set_text(*array, text.get());
    } else {
        set_numpy(*array, object);
    }
    return adopt_array(std::move(array));
}

// An output as Python gets it: the NumPy array itself, or a str.
PyObject* to_python(const mxArray_tag* array) {
    if (array == nullptr) Py_RETURN_NONE;
    const Storage* storage = array->storage.get();
    if (storage != nullptr && storage->object && array->class_id != kCharClass) return storage->object.share();
    if (storage != nullptr && array->class_id == kCharClass) {
        const auto* units = static_cast<const char*>(array->data);
        int byte_order = PY_LITTLE_ENDIAN ? -1 : 1;  // the machine's order, as held (no byte-order mark read)
        return PyUnicode_DecodeUTF16(units, static_cast<Py_ssize_t>(array->numel * 2), "surrogatepass", &byte_order);
    }
    PyErr_Format(PyExc_TypeError, "an output of class %s cannot be handed to Python", array->class_name.c_str());
    return nullptr;
}

}  // namespace

// A NumPy array in Fortran order, zero-filled when asked, so that it owns
// its memory and goes to Python as it is.
void allocate_elements(mxArray_tag& array, bool zero) {
    // mex.h offers no access to imaginary parts, so no complex array is made.
    if (array.complex) throw std::invalid_argument("complex arrays are not supported by this host");
    const int type = numpy_type_of(array.class_id);
    if (type < 0) {
        throw std::invalid_argument(std::string("arrays of class ") + array.class_name +
                                    " cannot be created by this host");
    }
    if (array.dims.size() > NPY_MAXDIMS) {
        throw std::invalid_argument("arrays of more than " + std::to_string(NPY_MAXDIMS) +
                                    " dimensions cannot be created by this host");
    }
    npy_intp dims[NPY_MAXDIMS];
    const int ndim = static_cast<int>(array.dims.size());
    for (int i = 0; i < ndim; ++i) {
        if (array.dims[i] > static_cast<size_t>(NPY_MAX_INTP)) throw std::bad_alloc();
        dims[i] = static_cast<npy_intp>(array.dims[i]);
    }
    const size_t element_size = element_size_of(array.class_id);
    if (array.numel > SIZE_MAX / element_size) throw std::bad_alloc();
    StoragePtr storage(new Storage);
    {
        const GilHold gil;
        PyObject* object = new_numpy_array(ndim, dims, type, array.numel * element_size, zero);
        if (object == nullptr) {
            PyErr_Clear();  // NumPy's MemoryError, or a size beyond its limits
            throw std::bad_alloc();
        }
        storage->object = PyRef(object);
        array.data = PyArray_DATA(reinterpret_cast<PyArrayObject*>(object));
    }
    array.storage = std::move(storage);
}

// Every input's elements are at hand from the start, but those of a class
// NumPy does not lay out as MATLAB (read as zeros, without the GIL).
void* read_elements(const mxArray_tag& array) {
    Storage& storage = *array.storage;
    if (storage.zeros == nullptr) {
        const size_t bytes = std::max<size_t>(array.numel * element_size_of(array.class_id), 1);
        storage.zeros = std::calloc(bytes, 1);
        if (storage.zeros == nullptr) throw std::bad_alloc();
    }
    return storage.zeros;
}

std::string text_of(const mxArray_tag& array) {
    if (!array.storage->object) return array.storage->text;
    const GilHold gil;
    const PyRef text(to_python(&array));
    const PyRef bytes(text ? PyUnicode_EncodeFSDefault(text.get()) : nullptr);
    if (!bytes) {
        PyErr_Clear();
        throw std::invalid_argument("the characters cannot be converted to text");
    }
    return std::string(PyBytes_AS_STRING(bytes.get()), static_cast<size_t>(PyBytes_GET_SIZE(bytes.get())));
}

unsigned short* chars_of(const mxArray_tag& array) { return static_cast<unsigned short*>(array.data); }

std::unique_ptr<mxArray_tag> text_array(const std::string& text) {
    auto array = std::make_unique<mxArray_tag>();
    array->storage.reset(new Storage);
    const GilHold gil;
    try {
        const PyRef decoded = owned(PyUnicode_DecodeFSDefaultAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
        set_text(*array, decoded.get());
    } catch (const PythonError&) {
        PyErr_Clear();
        throw std::bad_alloc();
    }
    return array;
}

// A copy the gateway may write.
std::unique_ptr<mxArray_tag> duplicate(const mxArray_tag& array) {
    auto copy = std::make_unique<mxArray_tag>();
    copy->describe_as(array);
    if (array.class_id == kCharClass && !array.storage->object) {
        copy->storage.reset(new Storage);
        copy->storage->text = array.storage->text;
        copy->storage->units = array.storage->units;
        copy->data = copy->storage->units.data();
        return copy;
    }
    allocate_elements(*copy, false);
    const size_t bytes = array.numel * element_size_of(array.class_id);
    if (bytes > 0) std::memcpy(copy->data, array.data, bytes);
    return copy;
}

// Collected per call and written to sys.stdout once the gateway returns.
void print(const std::string& text) {
    if (CallScope* scope = current_call()) {
        scope->printed += text;
        return;
    }
    const GilHold gil;
    PySys_FormatStdout("%s", text.c_str());
}

// Python has no host functions for a gateway to call (it has no string
// objects to convert: a str arrives as char).
int call_function(const char*, int, mxArray_tag*[], int, mxArray_tag*[]) { return 1; }

}  // namespace volkit::mex_api

namespace volkit::python_host {
namespace {

// volkit.Error (the subclass its identifier selects), made by volkit._errors.
void raise(const std::string& identifier, const std::string& message) {
    const PyRef errors(PyImport_ImportModule("volkit._errors"));
    if (!errors) return;
    const PyRef error(PyObject_CallMethod(errors.get(), "error_for", "s#s#", identifier.data(),
                                          static_cast<Py_ssize_t>(identifier.size()), message.data(),
                                          static_cast<Py_ssize_t>(message.size())));
    if (!error) return;
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.get())), error.get());
}

// Value-initialised items, on the stack up to eight, on the heap beyond.
template <class Item>
class SmallVector {
public:
    explicit SmallVector(size_t count) : heap_(count > kLocal ? count : 0) {}
    Item* data() { return heap_.empty() ? local_ : heap_.data(); }
    Item& operator[](size_t i) { return data()[i]; }

private:
    static constexpr size_t kLocal = 8;
    Item local_[kLocal] = {};
    std::vector<Item> heap_;
};

// Inputs of this many elements in all keep a core busy for longer than
// giving up the GIL and taking it back costs (about 0.2 µs); smaller calls
// run with the GIL held, which other threads would hardly have had.
constexpr size_t kReleaseFrom = 256;

// Replaces the error NumPy set for an argument it could not make an array of
// (a ragged list, an object it cannot convert, a copy it had no memory for)
// by volkit's (volkit._errors.conversion_error), which keeps NumPy's as its
// cause; any other error is left as it is.
void replace_conversion_error(const char* function, int position) {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    PyRef kept_type(type), kept_value(value), kept_traceback(traceback);
    if (value != nullptr && traceback != nullptr) PyException_SetTraceback(value, traceback);
    const PyRef errors(PyImport_ImportModule("volkit._errors"));
    const PyRef wrapped(errors ? PyObject_CallMethod(errors.get(), "conversion_error", "siO", function, position,
                                                     value != nullptr ? value : Py_None)
                               : nullptr);
    if (!wrapped) return;  // the error of that call is set instead
    if (wrapped.get() == Py_None) {
        PyErr_Restore(kept_type.release(), kept_value.release(), kept_traceback.release());
        return;
    }
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(wrapped.get())), wrapped.get());
}

// An argument as a host array of the call, or volkit's error for one that
// cannot be converted.
const mxArray_tag* convert_argument(const char* function, PyObject* object, int position, Scalar& slot) {
    try {
        return volkit::mex_api::wrap(object, slot);
    } catch (const PythonError&) {
        replace_conversion_error(function, position);
        throw;
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
        replace_conversion_error(function, position);
        throw PythonError{};
    }
}

void write_printed(const std::string& printed) {
    if (!printed.empty()) PySys_FormatStdout("%s", printed.c_str());
}

}  // namespace

int initialize() {
    import_array1(-1);
    if (initialize_interrupts() != 0) return -1;
    host_memory_capsule = PyCapsule_New(&host_memory_handler, "mem_handler", nullptr);
    return host_memory_capsule != nullptr ? 0 : -1;
}

PyObject* call_gateway(GatewayFunction gateway, const char* function, GilUse gil, PyObject* const* args,
                       Py_ssize_t nargs) {
    using namespace volkit::mex_api;
    if (nargs < 1 || !PyLong_Check(args[0])) {
        PyErr_SetString(PyExc_TypeError, "the first argument must be the number of outputs");
        return nullptr;
    }
    // Each output has a slot made before the gateway runs: a count far
    // beyond any function's outputs is a caller's mistake, not a request
    // for that much memory.
    constexpr long kMostOutputs = 64;
    const long requested = PyLong_AsLong(args[0]);
    if (requested < 0 || requested > kMostOutputs) {
        PyErr_Format(PyExc_ValueError, "the number of outputs must be from 0 to %ld", kMostOutputs);
        return nullptr;
    }
    const int nlhs = static_cast<int>(requested);
    const int nrhs = static_cast<int>(nargs - 1);
    std::string identifier;
    std::string message;
    {
        CallScope scope;
        const ActiveCall active(scope);
        try {
            // The slots (and the scalars' elements), on the stack for the
            // counts the functions have.
            const int slots = std::max(nlhs, 1);
            SmallVector<const mxArray_tag*> inputs(static_cast<size_t>(nrhs));
            SmallVector<mxArray_tag*> outputs(static_cast<size_t>(slots));
            SmallVector<Scalar> scalars(static_cast<size_t>(nrhs));
            size_t elements = 0;
            for (int i = 0; i < nrhs; ++i) {
                inputs[static_cast<size_t>(i)] =
                    convert_argument(function, args[i + 1], i + 1, scalars[static_cast<size_t>(i)]);
                elements += inputs[static_cast<size_t>(i)]->numel;
            }
            if (gil == GilUse::kReleaseAlways || elements >= kReleaseFrom) {
                const InterruptWatch watch;
                const GilRelease released;
                gateway(nlhs, outputs.data(), nrhs, inputs.data());
            } else {
                gateway(nlhs, outputs.data(), nrhs, inputs.data());
            }
            write_printed(scope.printed);
            if (slots == 1) return to_python(outputs[0]);
            PyRef results(PyTuple_New(slots));
            if (!results) return nullptr;
            for (int i = 0; i < slots; ++i) {
                PyObject* result = to_python(outputs[static_cast<size_t>(i)]);
                if (result == nullptr) return nullptr;
                PyTuple_SET_ITEM(results.get(), i, result);
            }
            return results.release();
        } catch (const Abort& abort) {
            write_printed(scope.printed);
            identifier = abort.identifier;
            message = abort.message;
        } catch (const PythonError&) {
            return nullptr;
        } catch (const std::bad_alloc&) {
            identifier = std::string(function) + ":outOfMemory";
            message = "Out of memory.";
        }
    }
    if (!raise_interruption(identifier)) raise(identifier, message);
    return nullptr;
}

}  // namespace volkit::python_host
