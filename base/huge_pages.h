// Blocks of fresh memory, asked to come in huge pages and, when about to be
// filled, to be present at once. On memory new to the process the first
// touch of every 4 KiB page is a trap of its own, and in a virtual machine a
// trap can cost ten microseconds or more: on the one this was measured on, a
// block of 16 MB filled page by page took 50 ms, far more than whatever
// filled it, and 1 ms in huge pages made present at once. Advice is only
// advice: where the kernel declines, nothing changes but the time.
#pragma once

#include <cstddef>

namespace tavro {

// Blocks smaller than a huge page get no huge pages: none fits inside them.
inline constexpr std::size_t kLargeBlock = std::size_t{2} << 20;
// Blocks smaller than this are not made present at once: a trap for each of
// their few pages costs little more than asking whether they are present.
inline constexpr std::size_t kFillBlock = std::size_t{128} << 10;

// The out-of-line halves of the two calls below, for the blocks their
// inline checks let through; only they call them.
namespace huge_pages_detail {
void AdviseLargeBlock(void* p, std::size_t n);
void PrepareBlock(void* p, std::size_t n);
}  // namespace huge_pages_detail

// Asks that the whole huge pages inside [p, p + n) be huge, for a block that
// its use reaches only part of. Inline, since the blocks asked for are mostly
// small.
inline void AdviseHugePages(void* p, std::size_t n) {
  if (n >= kLargeBlock) huge_pages_detail::AdviseLargeBlock(p, n);
}

// For a block about to be written whole: huge pages as above, and all its
// pages made present at once, in one call rather than a trap each, unless
// they all are already. Inline, since every list decoded asks it, and nearly
// all of them are small.
inline void PrepareToFill(void* p, std::size_t n) {
  if (n >= kFillBlock) huge_pages_detail::PrepareBlock(p, n);
}

}  // namespace tavro
