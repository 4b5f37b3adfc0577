#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "base/huge_pages.h"
#include "tests/support/peak_memory.h"

// As base/huge_pages.cc has it, for headers older than the advice.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace tavro {
namespace {

const std::size_t kPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

// A block of fresh memory of its own, at a page boundary plus `offset`.
class FreshBlock {
 public:
  FreshBlock(std::size_t size, std::size_t offset) : mapped_(size + offset + kPage) {
    void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = static_cast<char*>(p);
    data_ = p == MAP_FAILED ? nullptr : base_ + offset;
  }
  ~FreshBlock() {
    if (data_) munmap(base_, mapped_);
  }
  char* data() const { return data_; }
  // How many pages of [data, data + n) are present.
  std::size_t PresentPages(std::size_t n) const { return testing::PresentPages(data_, n); }

 private:
  std::size_t mapped_;
  char* base_ = nullptr;
  char* data_ = nullptr;
};

// Why this kernel refuses to make pages present on request (before Linux
// 5.14, or in a sandbox that filters the advice), or nothing when it makes
// them present. Where it refuses, the program's pages come in as they are
// touched, as they did before the advice.
std::optional<std::string> PopulateRefused() {
  const std::size_t size = 2 * kPage;
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return std::string("no scratch page to try it on");
  std::optional<std::string> refused;
  if (madvise(p, size, MADV_POPULATE_WRITE) != 0)
    refused = std::string("the kernel refuses MADV_POPULATE_WRITE (") + std::strerror(errno) +
              "); it needs Linux 5.14";
  munmap(p, size);
  return refused;
}

// A block to be filled is present whole once prepared, every page of it,
// and what some of its pages held already is kept; one only advised is left
// to come in as it is touched, as is a small one.
TEST(HugePages, BlocksToBeFilledAreMadePresentWhole) {
  if (auto why = PopulateRefused()) GTEST_SKIP() << *why;
  const struct {
    std::size_t size, offset;
    bool to_fill, touched_before;
    bool want_whole;  // else: no page present but those touched before
  } cases[] = {
      {std::size_t{20} << 20, 100, true, false, true},  // past one query of presence
      {std::size_t{20} << 20, 100, true, true, true},   // partly present already
      {std::size_t{3} << 20, 0, true, true, true},
      {std::size_t{3} << 20, 0, false, false, false},
      {kFillBlock, 0, true, false, true},  // too small for huge pages
      {kFillBlock - 1, 0, true, false, false},
  };
  for (const auto& c : cases) {
    FreshBlock block(c.size, c.offset);
    ASSERT_NE(block.data(), nullptr);
    std::size_t touched = 0;
    if (c.touched_before) {
      for (std::size_t at = 0; at < c.size; at += 64 * kPage, ++touched)
        block.data()[at] = static_cast<char>(at / kPage);
    }
    if (c.to_fill)
      PrepareToFill(block.data(), c.size);
    else
      AdviseHugePages(block.data(), c.size);
    const std::size_t pages = (c.offset + c.size + kPage - 1) / kPage;
    EXPECT_EQ(block.PresentPages(c.size), c.want_whole ? pages : touched)
        << c.size << " " << c.to_fill << " " << c.touched_before;
    if (c.touched_before) {
      for (std::size_t at = 0; at < c.size; at += 64 * kPage)
        ASSERT_EQ(block.data()[at], static_cast<char>(at / kPage)) << at;
    }
  }
}

}  // namespace
}  // namespace tavro
