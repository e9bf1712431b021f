// Memory blocks of mxMalloc and mxCalloc from the C library's heap, for the
// backends whose hosts keep no memory of their own (Octave, Python); the
// embedded host takes its blocks from foundation/host_memory.hpp.
#include <cstdlib>
#include <new>

#include "backend.hpp"

namespace volkit::mex_api {

void* allocate_block(size_t bytes, bool zero) {
    void* block = zero ? std::calloc(bytes == 0 ? 1 : bytes, 1) : std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void release_block(void* block) noexcept { std::free(block); }

}  // namespace volkit::mex_api
