// Memory for a host's arrays and blocks, on the toolkit's one huge-page
// policy (huge_pages.hpp): a block of wants_huge_pages size gets a mapping of
// its own, 2 MiB aligned and advised as huge pages (committed memory from
// VirtualAlloc on Windows), because the first touch of a fresh 4 KiB page
// costs far more than a streaming kernel's own work on it; smaller blocks
// come from the C heap. The embedded host keeps its arrays here, and the
// Python binding its large NumPy outputs.
#pragma once

#include <cstddef>

namespace volkit {

// Never null, even for zero bytes; zero-filled when asked (mappings always
// are). std::bad_alloc when the memory cannot be had.
void* allocate_host_memory(size_t bytes, bool zero);

// Takes back a block of either kind; null is ignored.
void release_host_memory(void* pointer) noexcept;

// The block resized to bytes, its contents kept up to the smaller size, as
// realloc does (the old block is gone when this returns).
void* reallocate_host_memory(void* pointer, size_t bytes);

}  // namespace volkit
