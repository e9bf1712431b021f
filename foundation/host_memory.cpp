// Host memory (host_memory.hpp): blocks of a huge page and more are mapped
// on their own, 2 MiB aligned and advised as huge pages; smaller ones come
// from the C heap.
#include "host_memory.hpp"

#if defined(_WIN32)
#include "windows_api.hpp"
#else
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "huge_pages.hpp"

namespace volkit {
namespace {

std::mutex mapping_mutex;
std::unordered_map<void*, size_t>& mappings() {
    static std::unordered_map<void*, size_t> table;
    return table;
}

#if defined(_WIN32)
// Large blocks come straight from VirtualAlloc, zero-filled like anonymous
// mappings; Windows gives large pages only to privileged processes.
void* map_huge(size_t bytes) {
    void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (block == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(mapping_mutex);
    mappings().emplace(block, bytes);
    return block;
}

void unmap_huge(void* block, size_t) { VirtualFree(block, 0, MEM_RELEASE); }
#else
void* map_huge(size_t bytes) {
    const size_t length = round_up_to_huge_pages(bytes);
    const size_t span = length + kHugePage;
    if (length < bytes || span < length) return nullptr;  // beyond the address space
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    // Trim the mapping to a 2 MiB aligned window so that every page of it can
    // be a huge page.
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = start + span;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
    void* block = reinterpret_cast<void*>(aligned);
    advise_huge_pages(block, length);
    std::lock_guard<std::mutex> lock(mapping_mutex);
    mappings().emplace(block, length);
    return block;
}

void unmap_huge(void* block, size_t length) { munmap(block, length); }
#endif

}  // namespace

void* allocate_host_memory(size_t bytes, bool zero) {
    void* block = nullptr;
    if (wants_huge_pages(bytes)) {
        block = map_huge(bytes);  // anonymous mappings are zero-filled
    } else {
        // Never hand out a null pointer, even for empty data.
        block = zero ? std::calloc(std::max<size_t>(bytes, 1), 1) : std::malloc(std::max<size_t>(bytes, 1));
    }
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void release_host_memory(void* pointer) noexcept {
    if (pointer == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(mapping_mutex);
        auto found = mappings().find(pointer);
        if (found != mappings().end()) {
            unmap_huge(pointer, found->second);
            mappings().erase(found);
            return;
        }
    }
    std::free(pointer);
}

// A mapping's contents move to a new block; heap blocks stay with the C
// library's realloc (one growing past a huge page stays on the heap).
void* reallocate_host_memory(void* pointer, size_t bytes) {
    size_t mapped = 0;
    {
        std::lock_guard<std::mutex> lock(mapping_mutex);
        auto found = mappings().find(pointer);
        if (found != mappings().end()) mapped = found->second;
    }
    if (mapped == 0) {
        void* block = std::realloc(pointer, std::max<size_t>(bytes, 1));
        if (block == nullptr) throw std::bad_alloc();
        return block;
    }
    void* block = allocate_host_memory(bytes, false);
    std::memcpy(block, pointer, std::min(bytes, mapped));
    release_host_memory(pointer);
    return block;
}

}  // namespace volkit
