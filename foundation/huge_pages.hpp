// Transparent huge pages for large blocks, where the system offers them.
// The first write to each fresh 4 KiB page costs more than the work a
// memory-bound kernel does on it; on 2 MiB pages that cost nearly vanishes.
// Elsewhere the advice is a no-op and nothing else changes. The system
// headers stay in huge_pages.cpp, so including this pulls in none of them.
#pragma once

#include <cstddef>

namespace volkit {

// The huge page size on x86-64 and on most other Linux systems.
constexpr size_t kHugePage = size_t{2} << 20;

// bytes rounded up to whole huge pages.
constexpr size_t round_up_to_huge_pages(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

// A block of memory that the toolkit allocates itself (host memory, a core's
// scratch) gets a 2 MiB aligned mapping of its own, advised as huge pages,
// from this size on: it then holds whole huge pages.
constexpr bool wants_huge_pages(size_t bytes) { return bytes >= kHugePage; }

// A host's output from this size on is advised in place (advise_huge_output):
// far above the C library's largest mmap threshold, so the range lies in the
// output's own mapping and no neighbouring heap memory changes.
constexpr size_t kAdvisedOutputBytes = size_t{64} << 20;

// Asks the kernel to back the whole pages inside [data, data + bytes) with
// huge pages. Advice only: values are unaffected and a failure is ignored.
void advise_huge_pages(void* data, size_t bytes) noexcept;

// The smallest page size of the supported systems.
constexpr size_t kSmallPage = 4096;

// Writes a zero byte into every kSmallPage-th byte of [data, data + bytes),
// so that every page of a fresh block is faulted in now, in one tight loop,
// rather than one fault at a time as a kernel's streaming stores reach
// them. Only for memory whose values do not matter yet.
void fault_in_for_writing(void* data, size_t bytes) noexcept;

// Asks the kernel to back the pages of a fresh, large output with transparent
// huge pages, before its first write. A host that allocates with 4 KiB pages
// (GNU Octave by default) otherwise pays a page fault per 4 KiB, which costs
// more than writing the page. Values are unaffected; a failure of the advice
// is ignored.
inline void advise_huge_output(void* data, size_t bytes) noexcept {
    if (bytes >= kAdvisedOutputBytes) advise_huge_pages(data, bytes);
}

// advise_huge_output, then every page of the fresh output faulted in before
// a single-threaded kernel writes it with streaming stores: the kernel then
// streams without stopping at a page fault every 2 MiB (or 4 KiB), which
// measured faster than faulting the pages in as it goes. The output's values
// are not kept: the kernel must write every element.
inline void fault_in_huge_output(void* data, size_t bytes) noexcept {
    advise_huge_output(data, bytes);
    if (bytes >= kAdvisedOutputBytes) fault_in_for_writing(data, bytes);
}

}  // namespace volkit
