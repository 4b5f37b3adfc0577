// A terminal made of pipes for a loop to run on in a test: what the test
// types arrives as input through one pipe, a window change through another,
// and what the loop writes collects in a string. The size and the output
// are guarded, since the test reads them while the loop runs.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "term/terminal.h"

namespace tavro::testing {

class FakeTerminal : public term::Terminal {
 public:
  FakeTerminal() {
    EXPECT_EQ(::pipe(input_), 0);
    EXPECT_EQ(::pipe(events_), 0);
  }
  ~FakeTerminal() override {
    for (int fd : {input_[0], input_[1], events_[0], events_[1]})
      if (fd >= 0) ::close(fd);
  }

  Status Enter(const term::TerminalOptions& options) override {
    if (fail_enter) return Fail("cannot enter");
    options_ = options;
    raw = true;
    ++enters;
    return {};
  }
  void Leave() override {
    if (!raw) return;
    raw = false;
    ++leaves;
  }
  term::Size GetSize() override {
    std::lock_guard lock(mutex_);
    return size_;
  }
  Result<term::TerminalEvents> Wait(int wake_fd, std::optional<std::chrono::milliseconds> timeout) override {
    term::TerminalEvents ev;
    pollfd fds[3] = {{input_[0], POLLIN, 0}, {events_[0], POLLIN, 0}, {wake_fd, POLLIN, 0}};
    ::poll(fds, 3, timeout ? static_cast<int>(timeout->count()) : -1);
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      char buf[256];
      const ssize_t n = ::read(input_[0], buf, sizeof buf);
      if (n > 0)
        ev.input.assign(buf, static_cast<std::size_t>(n));
      else
        ev.input_closed = true;
    }
    if (fds[1].revents & POLLIN) {
      char c;
      (void)!::read(events_[0], &c, 1);
      ev.resized = true;
    }
    if (fds[2].revents & POLLIN) ev.woken = true;
    return ev;
  }
  Status Write(std::string_view bytes) override {
    std::lock_guard lock(mutex_);
    output_ += bytes;
    return {};
  }

  void Type(std::string_view bytes) { ASSERT_EQ(::write(input_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  void Hangup() {
    ::close(input_[1]);
    input_[1] = -1;
  }
  void Resize(term::Size s) {
    {
      std::lock_guard lock(mutex_);
      size_ = s;
    }
    ASSERT_EQ(::write(events_[1], "w", 1), 1);
  }
  std::string Output() {
    std::lock_guard lock(mutex_);
    return output_;
  }

  bool raw = false;
  int enters = 0;
  int leaves = 0;
  bool fail_enter = false;

 private:
  int input_[2] = {-1, -1};
  int events_[2] = {-1, -1};
  std::mutex mutex_;
  term::Size size_{80, 24};
  std::string output_;
  term::TerminalOptions options_;
};

}  // namespace tavro::testing
