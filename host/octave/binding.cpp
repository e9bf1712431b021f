// The MEX calls that host/include/mex.h declares, answered over Octave's own
// arrays for the .oct build of every module (see octave_binding.hpp).
//
// Octave's library exports functions of the same names for its own MEX
// interface. These are compiled with hidden visibility and each .oct exports
// only its installer, so a module's calls resolve to this file at link time
// and never to Octave's.
//
// This file cannot include mex.h (Octave's headers declare mxClassID and an
// mxArray class of their own); the definitions below follow its signatures,
// with mxArray spelled mxArray_tag as mex.h defines it.
//
// Only the 64-bit size generation (_730) is answered: Octave's own MEX
// interface has that one alone (its mwSize is its index type), so the .oct
// build of every module uses it, as the .mex build does, and reports sizes
// beyond 2^31 as they are.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <octave/oct.h>
#include <octave/Cell.h>
#include <octave/interpreter.h>
#include <octave/oct-map.h>
#include <octave/parse.h>

#include "format_text.hpp"
#include "host_unwind.hpp"
#include "octave_binding.hpp"

// Octave's mxtypes.h, which its headers include, numbers classes and
// complexity as mex.h does; checked for every value used here.
static_assert(mxCELL_CLASS == 1 && mxSTRUCT_CLASS == 2 && mxLOGICAL_CLASS == 3 && mxCHAR_CLASS == 4 &&
              mxDOUBLE_CLASS == 6 && mxSINGLE_CLASS == 7 && mxINT8_CLASS == 8 && mxUINT64_CLASS == 15 &&
              mxFUNCTION_CLASS == 16 && mxREAL == 0 && mxCOMPLEX == 1);

namespace {

// mex.h's class of objects, which Octave's numbering lacks.
constexpr auto kObjectClass = static_cast<mxClassID>(18);

// The elements of a numeric or logical array, as the Octave array that owns them.
using Elements = std::variant<std::monostate, NDArray, FloatNDArray, boolNDArray, int8NDArray, uint8NDArray,
                              int16NDArray, uint16NDArray, int32NDArray, uint32NDArray, int64NDArray,
                              uint64NDArray>;

template <class Typed>
struct Tag {
    using type = Typed;
};

// Calls visit(Tag<Typed>) with the Octave array type of a numeric or
// logical class; returns false for any other class.
template <class Visit>
bool with_array_type(mxClassID class_id, Visit&& visit) {
    switch (class_id) {
        case mxDOUBLE_CLASS: visit(Tag<NDArray>{}); return true;
        case mxSINGLE_CLASS: visit(Tag<FloatNDArray>{}); return true;
        case mxLOGICAL_CLASS: visit(Tag<boolNDArray>{}); return true;
        case mxINT8_CLASS: visit(Tag<int8NDArray>{}); return true;
        case mxUINT8_CLASS: visit(Tag<uint8NDArray>{}); return true;
        case mxINT16_CLASS: visit(Tag<int16NDArray>{}); return true;
        case mxUINT16_CLASS: visit(Tag<uint16NDArray>{}); return true;
        case mxINT32_CLASS: visit(Tag<int32NDArray>{}); return true;
        case mxUINT32_CLASS: visit(Tag<uint32NDArray>{}); return true;
        case mxINT64_CLASS: visit(Tag<int64NDArray>{}); return true;
        case mxUINT64_CLASS: visit(Tag<uint64NDArray>{}); return true;
        default: return false;
    }
}

// The typed array of a value, sharing its elements (Octave's arrays count
// references; nothing is copied unless the value is a range or a scalar).
template <class Typed>
Typed array_of(const octave_value& value);
template <> NDArray array_of(const octave_value& v) { return v.array_value(); }
template <> FloatNDArray array_of(const octave_value& v) { return v.float_array_value(); }
template <> boolNDArray array_of(const octave_value& v) { return v.bool_array_value(); }
template <> int8NDArray array_of(const octave_value& v) { return v.int8_array_value(); }
template <> uint8NDArray array_of(const octave_value& v) { return v.uint8_array_value(); }
template <> int16NDArray array_of(const octave_value& v) { return v.int16_array_value(); }
template <> uint16NDArray array_of(const octave_value& v) { return v.uint16_array_value(); }
template <> int32NDArray array_of(const octave_value& v) { return v.int32_array_value(); }
template <> uint32NDArray array_of(const octave_value& v) { return v.uint32_array_value(); }
template <> int64NDArray array_of(const octave_value& v) { return v.int64_array_value(); }
template <> uint64NDArray array_of(const octave_value& v) { return v.uint64_array_value(); }

const char* const kClassNames[] = {"unknown", "cell",  "struct", "logical", "char",   "void",
                                   "double",  "single", "int8",  "uint8",   "int16",  "uint16",
                                   "int32",   "uint32", "int64", "uint64",  "function_handle"};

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
        default: return 8;  // double, 64-bit integers, and cell or struct slots
    }
}

}  // namespace

struct mxArray_tag {
    octave_value value;  // the array itself, unless its elements are held below
    // The elements of a real full numeric or logical array. An input's are
    // taken from its value only when the gateway first asks for them: its
    // class, shape and kind are read from the value itself, so that checking
    // a range or a diagonal matrix does not expand it in full.
    mutable Elements elements;
    mutable void* data = nullptr;
    mutable bool unread = false;  // an input whose elements are still in value
    mxClassID class_id = mxUNKNOWN_CLASS;
    std::string class_name;
    std::vector<size_t> dims;   // at least two, no trailing singletons past two
    size_t numel = 0;
    bool complex = false;
    bool sparse = false;
    // As Octave's MEX interface answers them, from the value: an object is
    // neither numeric nor logical, whatever its class is named.
    bool numeric = false;
    bool logical = false;

    void set_dims(const dim_vector& dv) {
        dims.clear();
        numel = 1;
        for (int i = 0; i < dv.ndims(); ++i) {
            const auto d = static_cast<size_t>(dv(i));
            dims.push_back(d);
            numel *= d;
        }
    }

    // The Octave value handed back: the elements' own array, not a copy.
    octave_value to_value() const {
        return std::visit(
            [this](const auto& array) -> octave_value {
                if constexpr (std::is_same_v<std::decay_t<decltype(array)>, std::monostate>) {
                    return value;
                } else {
                    return octave_value(array);
                }
            },
            elements);
    }
};

namespace volkit::octave_host {
namespace {

// Raised by mexErrMsgTxt and mexErrMsgIdAndTxt. Not a std::exception, so that
// a gateway's own handlers let it pass.
struct Abort {
    std::string identifier;
    std::string message;
};

// What a call owns: its input wrappers, every array it created (outputs
// included, until they are converted) and its mxMalloc blocks.
struct CallScope {
    std::vector<std::unique_ptr<mxArray_tag>> arrays;
    std::vector<void*> blocks;

    CallScope() = default;
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
    ~CallScope() {
        for (void* block : blocks) std::free(block);
    }
};

thread_local CallScope* active_call = nullptr;

// Makes a scope the current call's for its lifetime (a host function that a
// gateway calls may itself call a module).
class ActiveCall {
public:
    explicit ActiveCall(CallScope& scope) : previous_(active_call) { active_call = &scope; }
    ~ActiveCall() { active_call = previous_; }
    ActiveCall(const ActiveCall&) = delete;
    ActiveCall& operator=(const ActiveCall&) = delete;

private:
    CallScope* previous_;
};

CallScope& current_call() {
    if (active_call == nullptr) throw std::logic_error("a MEX function was called outside a module call");
    return *active_call;
}

mxArray_tag* adopt(std::unique_ptr<mxArray_tag> array) {
    CallScope& scope = current_call();
    scope.arrays.push_back(std::move(array));
    return scope.arrays.back().get();
}

mxClassID class_id_of(const octave_value& value) {
    const std::string name = value.class_name();
    for (int id = 1; id <= mxFUNCTION_CLASS; ++id) {
        if (name == kClassNames[id]) return static_cast<mxClassID>(id);
    }
    return value.isobject() || value.is_classdef_object() ? kObjectClass : mxUNKNOWN_CLASS;
}

// The elements' address: read-only ones are shared with the caller; writable
// ones belong to this array alone (a shared buffer is copied first).
void* data_of(Elements& elements, bool writable) {
    return std::visit(
        [writable](auto& array) -> void* {
            if constexpr (std::is_same_v<std::decay_t<decltype(array)>, std::monostate>) {
                return nullptr;
            } else {
                if (writable) return array.fortran_vec();
                return const_cast<void*>(static_cast<const void*>(array.data()));
            }
        },
        elements);
}

// An input, read in place once its elements are asked for.
mxArray_tag* wrap(const octave_value& value) {
    auto array = std::make_unique<mxArray_tag>();
    array->value = value;
    array->class_id = class_id_of(value);
    array->class_name = value.class_name();
    array->complex = value.iscomplex();
    array->sparse = value.issparse();
    array->numeric = value.isnumeric();
    array->logical = value.islogical();
    array->set_dims(value.dims());
    array->unread = !array->complex && !array->sparse && with_array_type(array->class_id, [](auto) {});
    return adopt(std::move(array));
}

// The address of an array's elements. An input's elements are converted on
// first use (an object that merely bears a numeric class's name cannot be,
// which is raised as Octave's error); a writable copy owns its elements.
void* elements_of(const mxArray_tag* array, bool writable) {
    if (array->unread) {
        with_array_type(array->class_id, [&](auto tag) {
            array->elements = array_of<typename decltype(tag)::type>(array->value);
        });
        array->unread = false;
        array->data = data_of(array->elements, false);
    }
    if (writable) array->data = data_of(array->elements, true);
    return array->data;
}

dim_vector dims_of(size_t ndim, const size_t* dims) {
    dim_vector dv(1, 1);
    dv.resize(static_cast<int>(std::max<size_t>(ndim, 2)), 1);
    // Octave counts elements in a signed index type: a larger array cannot
    // exist. An array with a zero-length dimension holds nothing, however
    // long the others are.
    const bool empty = std::find(dims, dims + ndim, size_t{0}) != dims + ndim;
    const auto limit = static_cast<size_t>(std::numeric_limits<octave_idx_type>::max());
    size_t numel = 1;
    for (size_t i = 0; i < ndim; ++i) {
        if (dims[i] > limit || (!empty && numel > limit / dims[i])) throw std::bad_alloc();
        if (!empty) numel *= dims[i];
        dv(static_cast<int>(i)) = static_cast<octave_idx_type>(dims[i]);
    }
    dv.chop_trailing_singletons();
    return dv;
}

// A new array of the given class, zero-filled: Octave's arrays construct
// every element, those made by mxCreateUninitNumericArray included. Taking
// their memory unfilled was tried: the page faults of the first touch then
// land in the middle of a gateway's streaming stores, which measured slower
// than Octave's own fill followed by them (pairwise_offsets, huge pages).
mxArray_tag* create(mxClassID class_id, size_t ndim, const size_t* dims, mxComplexity complexity) {
    // mex.h offers no access to imaginary parts, so no complex array is made.
    if (complexity != mxREAL) throw std::invalid_argument("complex arrays are not supported by this host");
    const dim_vector dv = dims_of(ndim, dims);
    auto array = std::make_unique<mxArray_tag>();
    array->class_id = class_id;
    array->class_name = class_id <= mxFUNCTION_CLASS ? kClassNames[class_id] : "unknown";
    array->set_dims(dv);
    const bool numeric = with_array_type(class_id, [&](auto tag) {
        using Typed = typename decltype(tag)::type;
        array->elements = Typed(dv);
    });
    if (numeric) {
        array->numeric = class_id != mxLOGICAL_CLASS;
        array->logical = class_id == mxLOGICAL_CLASS;
        array->data = data_of(array->elements, true);
    } else if (class_id == mxCELL_CLASS) {
        array->value = Cell(dv);
    } else if (class_id == mxCHAR_CLASS) {
        array->value = charNDArray(dv, '\0');
    } else {
        throw std::invalid_argument(std::string("arrays of class ") + array->class_name +
                                    " cannot be created by this host");
    }
    return adopt(std::move(array));
}

mxArray_tag* create_matrix(mxClassID class_id, size_t m, size_t n, mxComplexity complexity) {
    const size_t dims[2] = {m, n};
    return create(class_id, 2, dims, complexity);
}

void* allocate_block(size_t bytes, bool zero) {
    void* block = zero ? std::calloc(bytes == 0 ? 1 : bytes, 1) : std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) throw std::bad_alloc();
    CallScope& scope = current_call();
    try {
        scope.blocks.push_back(block);
    } catch (...) {
        std::free(block);
        throw;
    }
    return block;
}

// Raises Octave's error as its MEX interface does: the message after the
// function's name.
[[noreturn]] void raise(const char* function, const std::string& identifier, const std::string& message) {
    if (identifier.empty()) error("%s: %s", function, message.c_str());
    error_with_id(identifier.c_str(), "%s: %s", function, message.c_str());
}

}  // namespace

octave_value_list call_gateway(const char* function, const octave_value_list& args, int nargout,
                               GatewayFunction gateway) {
    std::string identifier;
    std::string message;
    {
        CallScope scope;
        const ActiveCall active(scope);
        try {
            const int nrhs = args.length();
            std::vector<const mxArray_tag*> inputs(static_cast<size_t>(nrhs));
            for (int i = 0; i < nrhs; ++i) inputs[static_cast<size_t>(i)] = wrap(args(i));
            // Slot 0 exists even when no output is requested; what a gateway
            // stores there becomes ans.
            const int slots = std::max(nargout, 1);
            std::vector<mxArray_tag*> outputs(static_cast<size_t>(slots), nullptr);
            gateway(nargout, outputs.data(), nrhs, inputs.data());
            octave_value_list results;
            for (int i = 0; i < slots; ++i) {
                if (outputs[static_cast<size_t>(i)] != nullptr) results(i) = outputs[static_cast<size_t>(i)]->to_value();
            }
            return results;
        } catch (const Abort& abort) {
            identifier = abort.identifier;
            message = abort.message;
        }
    }
    raise(function, identifier, message);
}

}  // namespace volkit::octave_host

using namespace volkit::octave_host;

extern "C" {

double* mxGetPr(const mxArray_tag* array) { return static_cast<double*>(elements_of(array, false)); }
void* mxGetData(const mxArray_tag* array) { return elements_of(array, false); }

size_t mxGetM(const mxArray_tag* array) { return array->dims[0]; }
size_t mxGetN(const mxArray_tag* array) {
    size_t n = 1;
    for (size_t i = 1; i < array->dims.size(); ++i) n *= array->dims[i];
    return n;
}
size_t mxGetNumberOfElements(const mxArray_tag* array) { return array->numel; }
size_t mxGetElementSize(const mxArray_tag* array) { return element_size_of(array->class_id); }
mxClassID mxGetClassID(const mxArray_tag* array) { return array->class_id; }
const char* mxGetClassName(const mxArray_tag* array) { return array->class_name.c_str(); }

bool mxIsLogical(const mxArray_tag* array) { return array->logical; }
bool mxIsChar(const mxArray_tag* array) { return array->class_id == mxCHAR_CLASS; }
bool mxIsNumeric(const mxArray_tag* array) { return array->numeric; }
bool mxIsComplex(const mxArray_tag* array) { return array->complex; }
bool mxIsSparse(const mxArray_tag* array) { return array->sparse; }
bool mxIsEmpty(const mxArray_tag* array) { return array->numel == 0; }
bool mxIsCell(const mxArray_tag* array) { return array->class_id == mxCELL_CLASS; }
bool mxIsStruct(const mxArray_tag* array) { return array->class_id == mxSTRUCT_CLASS; }
bool mxIsClass(const mxArray_tag* array, const char* class_name) { return array->class_name == class_name; }

void* mxMalloc(size_t bytes) { return allocate_block(bytes, false); }

void* mxCalloc(size_t count, size_t bytes) {
    if (bytes != 0 && count > std::numeric_limits<size_t>::max() / bytes) throw std::bad_alloc();
    return allocate_block(count * bytes, true);
}

void mxFree(void* pointer) {
    if (pointer == nullptr || active_call == nullptr) return;
    auto& blocks = active_call->blocks;
    const auto found = std::find(blocks.begin(), blocks.end(), pointer);
    if (found == blocks.end()) return;  // not this call's: left alone rather than freed twice
    blocks.erase(found);
    std::free(pointer);
}

// The characters in column-major order, as UTF-8 (Octave's own encoding).
char* mxArrayToString(const mxArray_tag* array) {
    if (array->class_id != mxCHAR_CLASS) return nullptr;
    const charNDArray chars = array->value.char_array_value();
    auto* text = static_cast<char*>(mxMalloc(static_cast<size_t>(chars.numel()) + 1));
    std::memcpy(text, chars.data(), static_cast<size_t>(chars.numel()));
    text[chars.numel()] = '\0';
    return text;
}

// The elements of a char array, one byte of UTF-8 each in Octave (whose own
// MEX interface hands them over as they are), widened to mxChar in a block
// of the call. A copy: what a gateway writes into it never reaches the array.
unsigned short* mxGetChars(const mxArray_tag* array) {
    if (array->class_id != mxCHAR_CLASS) return nullptr;
    const charNDArray chars = array->value.char_array_value();
    const auto count = static_cast<size_t>(chars.numel());
    auto* units = static_cast<unsigned short*>(mxMalloc(std::max<size_t>(count, 1) * sizeof(unsigned short)));
    for (size_t i = 0; i < count; ++i) units[i] = static_cast<unsigned char>(chars.data()[i]);
    return units;
}

size_t mxGetNumberOfDimensions_730(const mxArray_tag* array) { return array->dims.size(); }
const size_t* mxGetDimensions_730(const mxArray_tag* array) { return array->dims.data(); }

mxArray_tag* mxCreateDoubleScalar(double value) {
    mxArray_tag* array = create_matrix(mxDOUBLE_CLASS, 1, 1, mxREAL);
    *mxGetPr(array) = value;
    return array;
}

mxArray_tag* mxCreateString(const char* text) {
    auto array = std::make_unique<mxArray_tag>();
    array->value = octave_value(std::string(text));
    array->class_id = mxCHAR_CLASS;
    array->class_name = "char";
    array->set_dims(array->value.dims());
    return adopt(std::move(array));
}

// A copy the gateway may write: shared elements are copied on first access.
mxArray_tag* mxDuplicateArray(const mxArray_tag* array) {
    auto copy = std::make_unique<mxArray_tag>(*array);
    elements_of(copy.get(), true);
    return adopt(std::move(copy));
}

void mxDestroyArray(mxArray_tag* array) {
    if (array == nullptr || active_call == nullptr) return;
    auto& arrays = active_call->arrays;
    arrays.erase(std::remove_if(arrays.begin(), arrays.end(), [array](const auto& owned) { return owned.get() == array; }),
                 arrays.end());
}

mxArray_tag* mxCreateDoubleMatrix_730(size_t m, size_t n, mxComplexity complexity) {
    return create_matrix(mxDOUBLE_CLASS, m, n, complexity);
}
mxArray_tag* mxCreateNumericMatrix_730(size_t m, size_t n, mxClassID class_id, mxComplexity complexity) {
    return create_matrix(class_id, m, n, complexity);
}
mxArray_tag* mxCreateNumericArray_730(size_t ndim, const size_t* dims, mxClassID class_id, mxComplexity complexity) {
    return create(class_id, ndim, dims, complexity);
}
mxArray_tag* mxCreateUninitNumericArray_730(size_t ndim, size_t* dims, mxClassID class_id, mxComplexity complexity) {
    return create(class_id, ndim, dims, complexity);
}
mxArray_tag* mxCreateLogicalArray_730(size_t ndim, const size_t* dims) {
    return create(mxLOGICAL_CLASS, ndim, dims, mxREAL);
}
mxArray_tag* mxCreateCellMatrix_730(size_t m, size_t n) { return create_matrix(mxCELL_CLASS, m, n, mxREAL); }

mxArray_tag* mxCreateStructMatrix_730(size_t m, size_t n, int nfields, const char** field_names) {
    const size_t dims[2] = {m, n};
    string_vector names;
    for (int i = 0; i < nfields; ++i) names.append(std::string(field_names[i]));
    auto array = std::make_unique<mxArray_tag>();
    const dim_vector dv = dims_of(2, dims);
    array->value = octave_map(dv, names);
    array->class_id = mxSTRUCT_CLASS;
    array->class_name = "struct";
    array->set_dims(dv);
    return adopt(std::move(array));
}

void mexErrMsgTxt(const char* message) { throw Abort{"", message != nullptr ? message : ""}; }

void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = volkit::format_text(format, args);
    va_end(args);
    throw Abort{identifier != nullptr ? identifier : "", std::move(message)};
}

int mexPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = volkit::format_text(format, args);
    va_end(args);
    octave_stdout << text;
    return static_cast<int>(text.size());
}

// Calls an Octave function; a nonzero status when it fails or returns fewer
// values than asked for. Octave's exit and interrupt go on through the
// gateway, as a HostUnwind. Its results belong to the call, like created arrays.
int mexCallMATLABWithObject(int nlhs, mxArray_tag* plhs[], int nrhs, mxArray_tag* prhs[], const char* name) {
    octave_value_list arguments;
    for (int i = 0; i < nrhs; ++i) arguments(i) = prhs[i]->to_value();
    octave_value_list results;
    try {
        results = octave::feval(name, arguments, nlhs);
    } catch (const octave::execution_exception&) {
        octave::interpreter::the_interpreter()->recover_from_exception();
        return 1;
    } catch (const octave::exit_exception&) {
        throw volkit::HostUnwind{std::current_exception()};
    } catch (const octave::interrupt_exception&) {
        throw volkit::HostUnwind{std::current_exception()};
    }
    for (int i = 0; i < nlhs; ++i) {
        if (i >= results.length() || !results(i).is_defined()) return 1;
        plhs[i] = wrap(results(i));
    }
    return 0;
}

}  // extern "C"
