// Uninitialised scratch arrays for cores: large ones on huge pages of their
// own (huge_pages.hpp says from which size on), so that for large inputs the
// first touch of 4 KiB pages does not cost more than all the arithmetic.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "huge_pages.hpp"

#if defined(_WIN32)
#include <malloc.h>
#endif

namespace volkit {

// A heap block aligned to a power of two, its size rounded up to a multiple
// of it as aligned_alloc requires. The Windows C runtime has no aligned_alloc
// and frees aligned blocks with a function of its own.
inline void* aligned_block(size_t alignment, size_t bytes) {
    const size_t rounded = (bytes + alignment - 1) / alignment * alignment;
#if defined(_WIN32)
    return _aligned_malloc(rounded, alignment);
#else
    return std::aligned_alloc(alignment, rounded);
#endif
}

struct AlignedFree {
    void operator()(void* block) const noexcept {
#if defined(_WIN32)
        _aligned_free(block);
#else
        std::free(block);
#endif
    }
};

template <class T>
using Scratch = std::unique_ptr<T[], AlignedFree>;

// An uninitialised heap array of n elements; std::bad_alloc when there is no
// memory for it.
template <class T = double>
Scratch<T> scratch(size_t n) {
    const size_t bytes = std::max<size_t>(n * sizeof(T), 1);
    void* block = nullptr;
    if (wants_huge_pages(bytes)) {
        const size_t rounded = round_up_to_huge_pages(bytes);
        block = aligned_block(kHugePage, rounded);
        advise_huge_pages(block, rounded);
    } else {
        block = aligned_block(alignof(std::max_align_t), bytes);
    }
    if (block == nullptr) throw std::bad_alloc();
    return Scratch<T>(static_cast<T*>(block));
}

}  // namespace volkit
