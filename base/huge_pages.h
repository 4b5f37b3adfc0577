// Large blocks of fresh memory, asked to come in huge pages. On memory new
// to the process the first touch of every 4 KiB page is a trap of its own,
// and in a virtual machine a trap can cost ten microseconds or more: on the
// one this was measured on, a block of 16 MB filled page by page took 50 ms,
// far more than whatever filled it, and 1 ms in huge pages made present at
// once. Advice is only advice: where the kernel declines, nothing changes
// but the time.
#pragma once

#include <cstddef>

namespace tavro {

// Blocks smaller than a huge page are left alone: none fits inside them.
inline constexpr std::size_t kLargeBlock = std::size_t{2} << 20;

// AdviseHugePages for a block of at least kLargeBlock bytes.
void AdviseLargeBlock(void* p, std::size_t n, bool fill_now);

// Asks that the whole huge pages inside [p, p + n) be huge, when n is at
// least kLargeBlock. With `fill_now`, which only a block about to be written
// whole should ask, all its pages are also made present at once, in one call
// rather than a trap each, unless they all are already. Inline, since every list decoded asks it, and
// nearly all of them are small.
inline void AdviseHugePages(void* p, std::size_t n, bool fill_now) {
  if (n >= kLargeBlock) AdviseLargeBlock(p, n, fill_now);
}

}  // namespace tavro
