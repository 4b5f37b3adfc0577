// Sums of numbers that come from outside (counts the service sends), which
// may stand anywhere in the 64-bit range: a sum past it would be undefined,
// so it stops at the range's end instead, which no count reaches.
#pragma once

#include <cstdint>
#include <limits>

namespace tavro {

// a + b, or the end of the range that the sum passed.
inline std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace tavro
