/*
 * Writes a byte count in MiB only when it is an exact multiple of 1 MiB: 16777216 gives "16 MiB",
 * and 1048577 gives "1048577 bytes".
 */
#include "pelk/bounds.h"

namespace tavro::mcp {

std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace tavro::mcp
