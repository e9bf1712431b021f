#include "huge_pages.hpp"

#include <cstdint>

#if __has_include(<sys/mman.h>) && __has_include(<unistd.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace volkit {

namespace {

#if __has_include(<sys/mman.h>) && __has_include(<unistd.h>)
// Gives the system's advice to the whole pages inside [data, data + bytes),
// so that no neighbouring memory is affected; a failure is ignored.
void advise_whole_pages(void* data, size_t bytes, int advice) noexcept {
    if (data == nullptr) return;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, advice);
}
#endif

}  // namespace

void advise_huge_pages(void* data, size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
    advise_whole_pages(data, bytes, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void populate_for_writing(void* data, size_t bytes) noexcept {
#if defined(MADV_POPULATE_WRITE)
    // Systems older than Linux 5.14 refuse the advice: the pages then come
    // one by one at their first writes, as without it.
    advise_whole_pages(data, bytes, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace volkit
