// Transparent huge pages for large blocks, where the system offers them.
// The first write to each fresh 4 KiB page costs more than the work a
// memory-bound kernel does on it; on 2 MiB pages that cost nearly vanishes.
// Elsewhere the advice is a no-op and nothing else changes.
#pragma once

#include <cstddef>
#include <cstdint>

#if __has_include(<sys/mman.h>) && __has_include(<unistd.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace volkit {

// The huge page size on x86-64 and on most other Linux systems.
constexpr size_t kHugePage = size_t{2} << 20;

// bytes rounded up to whole huge pages.
constexpr size_t round_up_to_huge_pages(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

// Asks the kernel to back the whole pages inside [data, data + bytes) with
// huge pages. Advice only: values are unaffected and a failure is ignored.
inline void advise_huge_pages(void* data, size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
    if (data == nullptr) return;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace volkit
