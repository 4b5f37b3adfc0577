#include "base/huge_pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace tavro {

namespace {
constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

std::uintptr_t RoundDown(std::uintptr_t at, std::uintptr_t to) { return at & ~(to - 1); }
std::uintptr_t RoundUp(std::uintptr_t at, std::uintptr_t to) { return RoundDown(at + to - 1, to); }

// Whether every page of [first, last) is present. A block is often one the
// allocator hands out again, present already and in small pages, and making
// it present anew would walk each of its pages in the kernel; asking costs a
// few nanoseconds a page.
bool AllPresent(std::uintptr_t first, std::uintptr_t last) {
  unsigned char present[4096];
  for (std::uintptr_t at = first; at < last;) {
    const std::uintptr_t end = std::min(last, at + sizeof present * kPage);
    if (mincore(reinterpret_cast<void*>(at), end - at, present) != 0) return false;
    for (std::uintptr_t i = 0; i < (end - at) / kPage; ++i)
      if (!(present[i] & 1)) return false;
    at = end;
  }
  return true;
}
}  // namespace

void AdviseLargeBlock(void* p, std::size_t n, bool fill_now) {
  if (p == nullptr) return;
  // The pages that hold the block's first and last bytes are mapped whole,
  // so the advice may start and end with them.
  const std::uintptr_t first = RoundDown(reinterpret_cast<std::uintptr_t>(p), kPage);
  const std::uintptr_t last = RoundUp(reinterpret_cast<std::uintptr_t>(p) + n, kPage);
  const std::uintptr_t huge_first = RoundUp(first, kHugePage), huge_last = RoundDown(last, kHugePage);
  if (huge_first < huge_last)
    madvise(reinterpret_cast<void*>(huge_first), huge_last - huge_first, MADV_HUGEPAGE);
  // The small pages at either end too: one call for all, not a trap each.
  if (fill_now && !AllPresent(first, last))
    madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

}  // namespace tavro
