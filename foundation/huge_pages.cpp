/*
 * Advises the kernel to back the whole pages inside a block with huge pages, where the system
 * defines MADV_HUGEPAGE, and writes one byte per small page to fault a block in ahead of a
 * kernel's writes.
 */
#include "huge_pages.hpp"

#include <cstdint>

#if __has_include(<sys/mman.h>) && __has_include(<unistd.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace volkit {

void advise_huge_pages(void* data, size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
    if (data == nullptr) return;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // Start rounded up and end rounded down, so only whole pages are advised: with 4096-byte
    // pages, data 0x1010 and bytes 0x3000 give 0x2000 to 0x4000; a range holding no whole page
    // advises nothing.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void fault_in_for_writing(void* data, size_t bytes) noexcept {
    if (data == nullptr) return;
    // Volatile: the stores must happen here, ahead of the kernel.
    auto* const bytes_of = static_cast<volatile unsigned char*>(data);
    for (size_t offset = 0; offset < bytes; offset += kSmallPage) bytes_of[offset] = 0;
}

}  // namespace volkit
