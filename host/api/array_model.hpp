// The host array as every backend of the MEX API keeps it: what the API
// reports of an array (class, dimensions in both size generations, element
// count, complexity, sparsity) and the address of its elements, with the
// backend's own storage behind it.
//
// mx_api.cpp and mex_api.cpp write the C entry points of mex.h once, over
// this model and the calls of backend.hpp; each host answers those calls
// over its own arrays (host/embedded: memory of its own; host/octave:
// Octave's values; host/python: NumPy arrays). Neither mex.h nor a host's
// headers are included here:
// Octave's headers declare an mxClassID and an mxArray of their own, so a
// class is held as the int that mxClassID numbers it with.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace volkit::mex_api {

// Class numbers as mxClassID has them.
constexpr int kUnknownClass = 0;
constexpr int kCellClass = 1;
constexpr int kStructClass = 2;
constexpr int kLogicalClass = 3;
constexpr int kCharClass = 4;
constexpr int kDoubleClass = 6;
constexpr int kSingleClass = 7;
constexpr int kUint64Class = 15;
constexpr int kFunctionClass = 16;
constexpr int kObjectClass = 18;

// The name class() gives for a class number, "unknown" for one it has none.
const char* class_name_of(int class_id);
// Bytes per element; cell and struct slots are pointers, objects have none.
size_t element_size_of(int class_id);

// The sizes of an array: held in place up to four dimensions (nearly every
// array), on the heap beyond, so that making a host array allocates nothing
// for them; a call on scalars makes several arrays.
template <class T>
class Sizes {
public:
    size_t size() const { return size_; }
    const T* data() const { return heap_.empty() ? local_ : heap_.data(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    const T& operator[](size_t i) const { return data()[i]; }
    const T& back() const { return data()[size_ - 1]; }

    void clear() {
        heap_.clear();
        size_ = 0;
    }
    void assign(const T* first, const T* last) {
        clear();
        for (; first != last; ++first) push_back(*first);
    }
    // Past four sizes, all of them move to the heap, which then holds them
    // until they are cleared.
    void push_back(T value) {
        if (heap_.empty() && size_ < kLocal) {
            local_[size_++] = value;
            return;
        }
        if (heap_.empty()) heap_.assign(local_, local_ + size_);
        heap_.push_back(value);
        ++size_;
    }
    void pop_back() {
        if (!heap_.empty()) heap_.pop_back();
        --size_;
    }

private:
    static constexpr size_t kLocal = 4;
    T local_[kLocal] = {};
    std::vector<T> heap_;
    size_t size_ = 0;
};

// What a backend keeps behind an array: defined by each backend.
struct Storage;
struct StorageDeleter {
    void operator()(Storage* storage) const noexcept;
};
using StoragePtr = std::unique_ptr<Storage, StorageDeleter>;

}  // namespace volkit::mex_api

struct mxArray_tag {
    int class_id = volkit::mex_api::kUnknownClass;
    std::string class_name;     // as class() names it: an object's own class
    volkit::mex_api::Sizes<size_t> dims;  // at least two, no trailing singletons past two
    volkit::mex_api::Sizes<int> dims_int;  // the same, for the 32-bit generation
    size_t numel = 0;
    bool complex = false;
    bool sparse = false;
    // As mxIsNumeric and mxIsLogical answer: an object is neither, whatever
    // its class is named.
    bool numeric = false;
    bool logical = false;
    // The real elements; null until the backend has them at hand (an input
    // is read only when a gateway asks for its data).
    mutable void* data = nullptr;
    volkit::mex_api::StoragePtr storage;

    // Takes everything but the elements from another array.
    void describe_as(const mxArray_tag& other);
    // Sets class_id, class_name, numeric and logical for an array of a
    // built-in class.
    void set_class(int id);
    // Sets dims, dims_int and numel from any sizes. An array whose element
    // count does not fit in size_t cannot exist: std::bad_alloc.
    void set_dims(const size_t* sizes, size_t ndim);
};
