// libmx of the embedded host: host memory. Blocks of a huge page and more
// are mapped on their own, 2 MiB aligned and advised as huge pages; smaller
// ones come from the C heap.
#if defined(_WIN32)
#include "windows_api.hpp"
#else
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

#include "host_state.hpp"
#include "huge_pages.hpp"

namespace volkit::embedded {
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

void* allocate(size_t bytes, bool zero) {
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

void release(void* pointer) {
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

}  // namespace volkit::embedded
