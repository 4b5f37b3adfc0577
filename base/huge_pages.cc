#include "base/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

// The advice came with Linux 5.14: older headers lack its number, and an
// older kernel refuses it, which leaves the pages to come in as touched.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace tavro {

namespace {
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// The system's page size, which is not 4 KiB everywhere; the C library
// answers it from what the kernel told it at start, without a call.
std::uintptr_t PageSize() { return static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)); }

std::uintptr_t RoundDown(std::uintptr_t at, std::uintptr_t to) { return at & ~(to - 1); }
std::uintptr_t RoundUp(std::uintptr_t at, std::uintptr_t to) { return RoundDown(at + to - 1, to); }

// The pages that hold a block's first and last bytes are mapped whole, so
// the advice may start and end with them.
std::uintptr_t FirstPage(void* p) { return RoundDown(reinterpret_cast<std::uintptr_t>(p), PageSize()); }
std::uintptr_t PastLastPage(void* p, std::size_t n) {
  return RoundUp(reinterpret_cast<std::uintptr_t>(p) + n, PageSize());
}

// Whether every page of [first, last) is present. A block is often one the
// allocator hands out again, present already and in small pages, and making
// it present anew would walk each of its pages in the kernel; asking costs a
// few nanoseconds a page.
bool AllPresent(std::uintptr_t first, std::uintptr_t last) {
  unsigned char present[4096];
  const std::uintptr_t page = PageSize();
  for (std::uintptr_t at = first; at < last;) {
    const std::uintptr_t end = std::min(last, at + sizeof present * page);
    if (mincore(reinterpret_cast<void*>(at), end - at, present) != 0) return false;
    for (std::uintptr_t i = 0; i < (end - at) / page; ++i)
      if (!(present[i] & 1)) return false;
    at = end;
  }
  return true;
}
}  // namespace

namespace huge_pages_detail {

void AdviseLargeBlock(void* p, std::size_t n) {
  if (p == nullptr) return;
  const std::uintptr_t first = RoundUp(FirstPage(p), kHugePage);
  const std::uintptr_t last = RoundDown(PastLastPage(p, n), kHugePage);
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void PrepareBlock(void* p, std::size_t n) {
  if (p == nullptr) return;
  AdviseHugePages(p, n);
  // The small pages at either end too: one call for all, not a trap each.
  const std::uintptr_t first = FirstPage(p), last = PastLastPage(p, n);
  if (!AllPresent(first, last)) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

}  // namespace huge_pages_detail

}  // namespace tavro
