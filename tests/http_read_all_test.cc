// What reading a whole answer costs in memory: it follows the bytes that
// arrive, not what the answer's head announces, and memory that cannot be
// had fails the read instead of the program. An answer read only to be
// quoted costs no more than its start. The allocator of this program
// is replaced, so that a test can make an allocation fail where it wants to:
// the suite has a program of its own.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "http/http.h"
#include "tests/support/peak_memory.h"

namespace {
// Allocations of this many bytes or more made on the thread that set it fail.
thread_local std::size_t failing_from = SIZE_MAX;
}  // namespace

// Every form of the global allocation functions, so that what one form
// allocates another may free; the sanitizers' own forms stand aside. Out of
// line, so that the compiler does not take a new paired with a free for a
// mismatch.
[[gnu::noinline]] void* operator new(std::size_t n) {
  if (n < failing_from)
    if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n) { return ::operator new(n); }
[[gnu::noinline]] void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return n < failing_from ? std::malloc(n ? n : 1) : nullptr;
}
[[gnu::noinline]] void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return ::operator new(n, t); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace tavro {
namespace {

using testing::kMiB;
using testing::PeakGrowthMiB;
using testing::PresentPages;

// A body of `size` bytes made up as they are read, whose head announced
// `announced`; it counts its reads and whether it was closed.
class MadeUpBody : public http::BodyReader {
 public:
  MadeUpBody(std::size_t size, std::optional<std::size_t> announced)
      : left_(size), announced_(announced) {}
  // The bytes of such a body: a pattern, so that a byte read into the wrong
  // place shows.
  static char At(std::size_t i) { return i % 7 ? 'x' : static_cast<char>('a' + i % 26); }
  static std::string Text(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = At(i);
    return text;
  }

  Result<std::size_t> Read(char* buf, std::size_t n) override {
    ++reads;
    // A few bytes at a time, as a network would give them.
    const std::size_t k = std::min({n, left_, std::size_t{1000}});
    for (std::size_t i = 0; i < k; ++i) buf[i] = At(given_ + i);
    left_ -= k;
    given_ += k;
    return k;
  }
  std::optional<std::size_t> SizeHint() const override {
    if (!announced_) return std::nullopt;
    return *announced_ - std::min(*announced_, given_);
  }
  void Close() override { closed = true; }

  int reads = 0;
  bool closed = false;

 private:
  std::size_t left_, given_ = 0;
  std::optional<std::size_t> announced_;
};

// A made-up body whose head announces its length, so that it is read into
// one buffer of that length. At each read it counts how much of the buffer
// from where it is to write to the buffer's end is present already: what
// the reader made present ahead of the bytes, and what a body that stalled
// there would hold unfilled.
class WatchedBody : public MadeUpBody {
 public:
  explicit WatchedBody(std::size_t size) : MadeUpBody(size, size), size_(size) {}

  Result<std::size_t> Read(char* buf, std::size_t n) override {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    most_ahead = std::max(most_ahead, PresentPages(buf, size_ - given_) * page);
    auto got = MadeUpBody::Read(buf, n);
    if (got) given_ += *got;
    return got;
  }

  // The most bytes found present ahead of a read.
  std::size_t most_ahead = 0;

 private:
  std::size_t size_, given_ = 0;
};

// A body is written into memory made present 2 MiB ahead of it at a time,
// never more: a body that stalls holds no more than that of memory it has
// not filled. Counted in small pages, as huge ones would round the count up,
// and in a buffer that is fresh memory, none of it present before the read.
TEST(ReadAll, MemoryIsMadePresentOnlyALittleAheadOfTheBytes) {
  constexpr std::size_t kAhead = 2 * kMiB;
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // A block this large comes from a mapping of its own, whatever the blocks
  // that were freed before it.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMiB));
  ASSERT_EQ(prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0), 0);
  WatchedBody body(6 * kMiB);
  auto all = http::ReadAll(body);
  prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
  ASSERT_TRUE(all) << all.error().Text();
  EXPECT_EQ(all->size(), 6 * kMiB);
  // The window may start inside a page and so end in one more.
  EXPECT_LE(body.most_ahead, kAhead + page) << "bytes present ahead of a read";
}

// A head that announces 200 MB before a body of 1 KB takes no more memory
// than a few MiB. Measured in a child of its own, whose peak starts afresh.
TEST(ReadAll, MemoryFollowsTheBytesReceivedNotTheHead) {
  const auto grown = PeakGrowthMiB([] {
    MadeUpBody body(1000, 200'000'000);
    auto all = http::ReadAll(body);
    return all && all->size() == 1000;
  });
  ASSERT_TRUE(grown) << "the body did not read whole";
  EXPECT_LE(*grown, 8u) << "MiB of peak memory taken";
}

// A size hint is taken only as a hint: a body shorter or longer than
// announced reads whole, with room after it, and the bound holds whatever
// the hint says; an announced length past the bound fails at once, without
// a byte read.
TEST(ReadAll, ASizeHintIsOnlyAHint) {
  const struct {
    std::size_t size;
    std::size_t announced;
    std::size_t limit;
    std::string error;  // when the read fails
  } cases[] = {
      {1000, 3 * kMiB, 2 * kMiB, "answer too large: more than 2 MiB"},
      {3 * kMiB, 3 * kMiB, 2 * kMiB, "answer too large: more than 2 MiB"},
      {100000, 100000, 99999, "answer too large: more than 99999 bytes"},
      {100000, std::size_t{1} << 30, 50000, "answer too large: more than 50000 bytes"},
      {1000, 2 * kMiB, 2 * kMiB, ""},
      {100000, 100000, 100000, ""},
      {0, 100, 100, ""},
      {9 * kMiB, 9 * kMiB, 16 * kMiB, ""},  // past the first buffer
      // More than announced.
      {100000, 0, 100000, ""},
      {100000, 10, kMiB, ""},
      {100000, 99999, kMiB, ""},
      {9 * kMiB, 1000, 16 * kMiB, ""},
      // Less than announced.
      {100000, 5000000, 8 * kMiB, ""},
      {1000, 9 * kMiB, 16 * kMiB, ""},
  };
  for (const auto& c : cases) {
    MadeUpBody body(c.size, c.announced);
    auto all = http::ReadAll(body, c.limit);
    EXPECT_TRUE(body.closed);
    ASSERT_EQ(all.has_value(), c.error.empty()) << c.size << " " << c.announced << " " << c.limit;
    if (!all) {
      EXPECT_EQ(all.error().Text(), c.error);
      EXPECT_EQ(body.reads, 0) << c.size << " " << c.announced;
      continue;
    }
    EXPECT_TRUE(*all == MadeUpBody::Text(c.size)) << all->size() << " bytes of " << c.size;
    EXPECT_GE(all->capacity() - all->size(), http::kRoomAfterBody) << c.size << " " << c.announced;
    EXPECT_LE(all->capacity(), c.limit + http::kRoomAfterBody) << c.size << " " << c.announced;
    // Never more than twice what came, after the first few MiB.
    EXPECT_LE(all->capacity(), std::max(2 * c.size, 8 * kMiB) + http::kRoomAfterBody) << c.size;
  }
}

// Memory that cannot be had for the body is a failure of the read, told as
// such, and the body is closed: for the first buffer of an announced length
// and for a buffer grown as the bytes come.
TEST(ReadAll, MemoryThatCannotBeHadFailsTheRead) {
  const struct {
    std::size_t size;
    std::optional<std::size_t> announced;
  } cases[] = {{3 * kMiB, 3 * kMiB}, {3 * kMiB, std::nullopt}};
  for (const auto& c : cases) {
    MadeUpBody body(c.size, c.announced);
    failing_from = kMiB;
    auto all = http::ReadAll(body);
    failing_from = SIZE_MAX;
    ASSERT_FALSE(all) << c.announced.has_value();
    EXPECT_EQ(all.error().Text(), "out of memory");
    EXPECT_TRUE(body.closed);
  }
}

// The start of a body read only to be quoted: no more than asked, and the
// body closed after, however long it is.
TEST(ReadStart, ReadsNoMoreThanAskedAndCloses) {
  struct Case {
    std::size_t size;
    std::size_t read;
  };
  const std::vector<Case> cases = {
      {0, 0},
      {10, 10},
      {http::kQuotedAnswer, http::kQuotedAnswer},
      {std::size_t{1} << 30, http::kQuotedAnswer},
  };
  for (const Case& c : cases) {
    MadeUpBody body(c.size, std::nullopt);
    auto start = http::ReadStart(body);
    ASSERT_TRUE(start) << c.size;
    EXPECT_EQ(*start, MadeUpBody::Text(c.read)) << c.size;
    EXPECT_TRUE(body.closed) << c.size;
  }
}

}  // namespace
}  // namespace tavro
