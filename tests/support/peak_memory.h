// How much memory a test process has held, for tests that a bound keeps a
// reader's memory to what the bound says whatever its input announces, and
// which pages of a block are present, for tests of what a reader makes
// present before it writes.
#pragma once

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tavro::testing {

inline constexpr std::size_t kMiB = std::size_t{1} << 20;

// Whether a peak shows what the program itself holds. The sanitizers'
// allocators keep freed memory aside for a while and add shadow memory of
// their own: under them a test still runs its large input for what it
// does, but what that costs is measured only without them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kPeakShowsTheProgram = false;
#else
inline constexpr bool kPeakShowsTheProgram = true;
#endif

// The most resident memory this process has held so far, in bytes. It never
// goes down, so a test measures what it adds from a peak taken before.
inline std::size_t PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

// How many pages of [p, p + n) are present, from the page that holds p to
// the one that holds its last byte; 0 when the range is not mapped.
inline std::size_t PresentPages(const void* p, std::size_t n) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(p) & ~(page - 1);
  const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(p) + n + page - 1) & ~(page - 1);
  std::vector<unsigned char> present((last - first) / page);
  if (mincore(reinterpret_cast<void*>(first), last - first, present.data()) != 0) return 0;
  return static_cast<std::size_t>(std::ranges::count_if(present, [](unsigned char c) { return c & 1; }));
}

// What `run` adds to the peak, in MiB (250 at most), measured in a child
// process of its own, whose peak starts afresh: so that a test measures
// several runs, each from where it starts. Nothing when `run` returns false
// or the child does not end well. Only for a test that runs no threads of
// its own when it calls this.
inline std::optional<std::size_t> PeakGrowthMiB(const std::function<bool()>& run) {
  constexpr int kFailed = 255;
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    const std::size_t before = PeakResidentBytes();
    if (!run()) _exit(kFailed);
    _exit(static_cast<int>(std::min<std::size_t>((PeakResidentBytes() - before) / kMiB, 250)));
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == kFailed)
    return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace tavro::testing
