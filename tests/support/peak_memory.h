// How much memory a test process has held, for tests that a bound keeps a
// reader's memory to what the bound says whatever its input announces.
#pragma once

#include <sys/resource.h>

#include <cstddef>

namespace tavro::testing {

inline constexpr std::size_t kMiB = std::size_t{1} << 20;

// The most resident memory this process has held so far, in bytes. It never
// goes down, so a test measures what it adds from a peak taken before.
inline std::size_t PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

}  // namespace tavro::testing
