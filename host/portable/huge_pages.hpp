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

}  // namespace volkit
