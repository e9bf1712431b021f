// The Octave backend of the MEX API (host/api): the calls that mex.h
// declares, answered over Octave's own arrays for the .oct build of every
// module (see octave_binding.hpp).
//
// Octave's library exports functions of the same names for its own MEX
// interface. The API is compiled into each .oct with hidden visibility and
// each .oct exports only its installer, so a module's calls resolve to its
// own copy at link time and never to Octave's.
//
// This file cannot include mex.h (Octave's headers declare mxClassID and an
// mxArray class of their own): it sees the host array only as the array
// model (array_model.hpp) describes it.
//
// The .oct build of every module takes the 64-bit size generation (_730):
// Octave's own MEX interface has that one alone (its mwSize is its index
// type), so both builds report sizes beyond 2^31 as they are.
#include <octave/Cell.h>
#include <octave/interpreter.h>
#include <octave/oct-map.h>
#include <octave/oct.h>
#include <octave/parse.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "backend.hpp"
#include "call_scope.hpp"
#include "host_unwind.hpp"
#include "huge_pages.hpp"
#include "interrupts.hpp"
#include "octave_binding.hpp"

// Octave's mxtypes.h, which its headers include, numbers classes as mex.h
// does; checked for every value used here.
static_assert(mxCELL_CLASS == volkit::mex_api::kCellClass && mxSTRUCT_CLASS == volkit::mex_api::kStructClass &&
              mxLOGICAL_CLASS == volkit::mex_api::kLogicalClass && mxCHAR_CLASS == volkit::mex_api::kCharClass &&
              mxDOUBLE_CLASS == volkit::mex_api::kDoubleClass && mxSINGLE_CLASS == volkit::mex_api::kSingleClass &&
              mxINT8_CLASS == 8 && mxUINT64_CLASS == volkit::mex_api::kUint64Class &&
              mxFUNCTION_CLASS == volkit::mex_api::kFunctionClass);

namespace {

// The elements of a numeric or logical array, as the Octave array that owns them.
using Elements = std::variant<std::monostate, NDArray, FloatNDArray, boolNDArray, int8NDArray, uint8NDArray,
                              int16NDArray, uint16NDArray, int32NDArray, uint32NDArray, int64NDArray, uint64NDArray>;

template <class Typed>
struct Tag {
    using type = Typed;
};

// Calls visit(Tag<Typed>) with the Octave array type of a numeric or
// logical class; returns false for any other class.
template <class Visit>
bool with_array_type(int class_id, Visit&& visit) {
    switch (class_id) {
        case mxDOUBLE_CLASS:
            visit(Tag<NDArray>{});
            return true;
        case mxSINGLE_CLASS:
            visit(Tag<FloatNDArray>{});
            return true;
        case mxLOGICAL_CLASS:
            visit(Tag<boolNDArray>{});
            return true;
        case mxINT8_CLASS:
            visit(Tag<int8NDArray>{});
            return true;
        case mxUINT8_CLASS:
            visit(Tag<uint8NDArray>{});
            return true;
        case mxINT16_CLASS:
            visit(Tag<int16NDArray>{});
            return true;
        case mxUINT16_CLASS:
            visit(Tag<uint16NDArray>{});
            return true;
        case mxINT32_CLASS:
            visit(Tag<int32NDArray>{});
            return true;
        case mxUINT32_CLASS:
            visit(Tag<uint32NDArray>{});
            return true;
        case mxINT64_CLASS:
            visit(Tag<int64NDArray>{});
            return true;
        case mxUINT64_CLASS:
            visit(Tag<uint64NDArray>{});
            return true;
        default:
            return false;
    }
}

// The typed array of a value, sharing its elements (Octave's arrays count
// references; nothing is copied unless the value is a range or a scalar).
template <class Typed>
Typed array_of(const octave_value& value);
template <>
NDArray array_of(const octave_value& v) {
    return v.array_value();
}
template <>
FloatNDArray array_of(const octave_value& v) {
    return v.float_array_value();
}
template <>
boolNDArray array_of(const octave_value& v) {
    return v.bool_array_value();
}
template <>
int8NDArray array_of(const octave_value& v) {
    return v.int8_array_value();
}
template <>
uint8NDArray array_of(const octave_value& v) {
    return v.uint8_array_value();
}
template <>
int16NDArray array_of(const octave_value& v) {
    return v.int16_array_value();
}
template <>
uint16NDArray array_of(const octave_value& v) {
    return v.uint16_array_value();
}
template <>
int32NDArray array_of(const octave_value& v) {
    return v.int32_array_value();
}
template <>
uint32NDArray array_of(const octave_value& v) {
    return v.uint32_array_value();
}
template <>
int64NDArray array_of(const octave_value& v) {
    return v.int64_array_value();
}
template <>
uint64NDArray array_of(const octave_value& v) {
    return v.uint64_array_value();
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

}  // namespace

namespace volkit::mex_api {

struct Storage {
    octave_value value;  // the array itself, unless its elements are held below
    // The elements of a real full numeric or logical array. An input's are
    // taken from its value only when the gateway first asks for them: its
    // class, shape and kind are read from the value itself, so that checking
    // a range or a diagonal matrix does not expand it in full.
    Elements elements;
    bool unread = false;  // an input whose elements are still in value
};

void StorageDeleter::operator()(Storage* storage) const noexcept { delete storage; }

namespace {

int class_id_of(const octave_value& value) {
    const std::string name = value.class_name();
    for (int id = kCellClass; id <= kFunctionClass; ++id) {
        if (name == class_name_of(id)) return id;
    }
    return value.isobject() || value.is_classdef_object() ? kObjectClass : kUnknownClass;
}

// Octave's dimensions as the model holds them; a size the 32-bit generation
// cannot hold is -1 there, as in every host.
void set_dims(mxArray_tag& array, const dim_vector& dv) {
    std::vector<size_t> sizes;
    for (int i = 0; i < dv.ndims(); ++i) sizes.push_back(static_cast<size_t>(dv(i)));
    array.set_dims(sizes.data(), sizes.size());
}

dim_vector dims_of(const Sizes<size_t>& dims) {
    dim_vector dv(1, 1);
    dv.resize(static_cast<int>(std::max<size_t>(dims.size(), 2)), 1);
    // Octave counts elements in a signed index type: a larger array cannot
    // exist. An array with a zero-length dimension holds nothing, however
    // long the others are.
    const bool empty = std::find(dims.begin(), dims.end(), size_t{0}) != dims.end();
    const auto limit = static_cast<size_t>(std::numeric_limits<octave_idx_type>::max());
    size_t numel = 1;
    for (size_t i = 0; i < dims.size(); ++i) {
        if (dims[i] > limit || (!empty && numel > limit / dims[i])) throw std::bad_alloc();
        if (!empty) numel *= dims[i];
        dv(static_cast<int>(i)) = static_cast<octave_idx_type>(dims[i]);
    }
    dv.chop_trailing_singletons();
    return dv;
}

// An array of the call holding a value that is not read element by element
// (text, cells, structs, objects, host function results).
std::unique_ptr<mxArray_tag> holding(const octave_value& value) {
    auto array = std::make_unique<mxArray_tag>();
    array->class_id = class_id_of(value);
    array->class_name = value.class_name();
    array->complex = value.iscomplex();
    array->sparse = value.issparse();
    // As Octave's MEX interface answers them, from the value: an object is
    // neither numeric nor logical, whatever its class is named.
    array->numeric = value.isnumeric();
    array->logical = value.islogical();
    set_dims(*array, value.dims());
    array->storage.reset(new Storage);
    array->storage->value = value;
    return array;
}

// The value handed back: the elements' own array, not a copy.
octave_value value_of(const mxArray_tag& array) {
    const Storage& storage = *array.storage;
    return std::visit(
        [&storage](const auto& elements) -> octave_value {
            if constexpr (std::is_same_v<std::decay_t<decltype(elements)>, std::monostate>) {
                return storage.value;
            } else {
                return octave_value(elements);
            }
        },
        storage.elements);
}

// An input, read in place once its elements are asked for.
mxArray_tag* wrap(const octave_value& value) {
    auto array = holding(value);
    array->storage->unread = !array->complex && !array->sparse && with_array_type(array->class_id, [](auto) {});
    return adopt_array(std::move(array));
}

}  // namespace

namespace {

// The allocator of an Octave array type (std::allocator, or the polymorphic
// one where Octave is built with it): memory that the array is to free must
// come from it.
template <class T, class Alloc>
Alloc allocator_of(const Array<T, Alloc>&);

// A new array of the given type, its elements value-initialised (zeros), as
// Octave's own constructor makes it. Octave would touch every fresh 4 KiB
// page of a large array while filling it, at the cost of a page fault each:
// such an array's memory is taken here from the array type's allocator and
// advised as transparent huge pages before the fill, then handed to the
// array, which frees it as its own. Elements that the gateway writes
// anyway (zero unset) are left unfilled where the type allows it.
template <class Typed>
Typed new_array(const dim_vector& dv, bool zero) {
    using Element = typename Typed::element_type;
    using Alloc = decltype(allocator_of(std::declval<const Typed&>()));
    const octave_idx_type count = dv.safe_numel();
    const size_t bytes = static_cast<size_t>(count) * sizeof(Element);
    if (bytes < volkit::kAdvisedOutputBytes) return Typed(dv);
    Alloc allocator;
    Element* data = std::allocator_traits<Alloc>::allocate(allocator, static_cast<size_t>(count));
    volkit::advise_huge_pages(data, bytes);
    if (zero || !std::is_trivially_default_constructible_v<Element>) {
        std::uninitialized_value_construct_n(data, count);
    }
    try {
        return Typed(Array<Element, Alloc>(data, dv, allocator));
    } catch (...) {
        std::allocator_traits<Alloc>::deallocate(allocator, data, static_cast<size_t>(count));
        throw;
    }
}

}  // namespace

void allocate_elements(mxArray_tag& array, bool zero) {
    // mex.h offers no access to imaginary parts, so no complex array is made.
    if (array.complex) throw std::invalid_argument("complex arrays are not supported by this host");
    const dim_vector dv = dims_of(array.dims);
    StoragePtr storage(new Storage);
    const bool numeric = with_array_type(array.class_id, [&](auto tag) {
        storage->elements = new_array<typename decltype(tag)::type>(dv, zero);
    });
    if (numeric) {
        array.data = data_of(storage->elements, true);
    } else if (array.class_id == kCellClass) {
        storage->value = Cell(dv);
    } else if (array.class_id == kCharClass) {
        storage->value = charNDArray(dv, '\0');
    } else if (array.class_id == kStructClass) {
        storage->value = octave_map(dv);
    } else {
        throw std::invalid_argument(std::string("arrays of class ") + array.class_name +
                                    " cannot be created by this host");
    }
    array.storage = std::move(storage);
}

// An input's elements are converted on first use (an object that merely
// bears a numeric class's name cannot be, which is raised as Octave's error).
void* read_elements(const mxArray_tag& array) {
    Storage& storage = *array.storage;
    if (storage.unread) {
        with_array_type(array.class_id,
                        [&](auto tag) { storage.elements = array_of<typename decltype(tag)::type>(storage.value); });
        storage.unread = false;
    }
    return data_of(storage.elements, false);
}

// The characters in column-major order, as UTF-8 (Octave's own encoding).
std::string text_of(const mxArray_tag& array) {
    const charNDArray chars = array.storage->value.char_array_value();
    return std::string(chars.data(), static_cast<size_t>(chars.numel()));
}

// Octave's char elements are bytes (its MEX interface hands them over as
// they are), widened to mxChar in a block of the call. A copy: what a
// gateway writes into it never reaches the array.
unsigned short* chars_of(const mxArray_tag& array) {
    const std::string text = text_of(array);
    auto* units =
        static_cast<unsigned short*>(adopt_block(std::max<size_t>(text.size(), 1) * sizeof(unsigned short), false));
    for (size_t i = 0; i < text.size(); ++i) units[i] = static_cast<unsigned char>(text[i]);
    return units;
}

std::unique_ptr<mxArray_tag> text_array(const std::string& text) { return holding(octave_value(text)); }

// A copy the gateway may write: shared elements are copied on first access.
std::unique_ptr<mxArray_tag> duplicate(const mxArray_tag& array) {
    auto copy = std::make_unique<mxArray_tag>();
    copy->describe_as(array);
    copy->storage.reset(new Storage(*array.storage));
    read_elements(*copy);
    copy->data = data_of(copy->storage->elements, true);
    return copy;
}

void print(const std::string& text) { octave_stdout << text; }

// Calls an Octave function; a nonzero status when it fails or returns fewer
// values than asked for. Octave's exit and interrupt go on through the
// gateway, as a HostUnwind. Its results belong to the call, like created arrays.
int call_function(const char* name, int nlhs, mxArray_tag* plhs[], int nrhs, mxArray_tag* prhs[]) {
    octave_value_list arguments;
    for (int i = 0; i < nrhs; ++i) arguments(i) = value_of(*prhs[i]);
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

}  // namespace volkit::mex_api

namespace volkit::octave_host {
namespace {

// Raises Octave's error as its MEX interface does: the message after the
// function's name.
[[noreturn]] void raise(const char* function, const std::string& identifier, const std::string& message) {
    if (identifier.empty()) error("%s: %s", function, message.c_str());
    error_with_id(identifier.c_str(), "%s: %s", function, message.c_str());
}

}  // namespace

octave_value_list call_gateway(const char* function, const octave_value_list& args, int nargout,
                               GatewayFunction gateway) {
    using namespace volkit::mex_api;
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
            size_t elements = 0;
            for (int i = 0; i < nrhs; ++i) elements += static_cast<size_t>(args(i).numel());
            {
                const InterruptWatch watch(elements);
                gateway(nargout, outputs.data(), nrhs, inputs.data());
            }
            octave_value_list results;
            for (int i = 0; i < slots; ++i) {
                if (outputs[static_cast<size_t>(i)] != nullptr) results(i) = value_of(*outputs[static_cast<size_t>(i)]);
            }
            return results;
        } catch (const Abort& abort) {
            identifier = abort.identifier;
            message = abort.message;
        }
    }
    raise_if_interrupted(function, identifier, message);
    raise(function, identifier, message);
}

}  // namespace volkit::octave_host
