// Token counts as the coding agents report them: numbers from outside that
// are added up, and a sum past the 64-bit range wraps rather than being
// undefined.
#pragma once

#include <cstdint>

namespace tavro::agent {

inline std::int64_t AddTokens(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

}  // namespace tavro::agent
