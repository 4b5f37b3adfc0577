// Talking to a program line by line while it runs: a pipe whose reading
// end yields whole lines, waiting a bounded time for each, so that a test
// of a program that should answer, or end, never hangs when it does not.
// PipedRun does the same for a function that serves a pair of streams.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/error.h"
#include "base/text_io.h"

namespace tavro::testing {

class LinePipe {
 public:
  // Polling gives up after this; the suite also runs slowed down by the
  // sanitizers on a busy machine.
  static constexpr std::chrono::seconds kPatience{20};

  LinePipe();
  ~LinePipe();
  LinePipe(const LinePipe&) = delete;
  LinePipe& operator=(const LinePipe&) = delete;

  int ReadEnd() const { return fds_[0]; }
  int WriteEnd() const { return fds_[1]; }

  // Writes `line` and a line end; false when the reader is gone.
  bool WriteLine(std::string_view line);
  // The next line without its line end, or nothing when none comes within
  // `patience` or the writers are gone.
  std::optional<std::string> ReadLine(std::chrono::milliseconds patience = kPatience);
  // Closes an end, as a program's parent does once it has handed it on.
  void CloseRead();
  void CloseWrite();

 private:
  int fds_[2] = {-1, -1};
  std::string buffer_;
};

// `serve` run on pipes in a thread of its own, so that a test plays its
// client: it writes lines, reads what comes back, keeps the input open as
// long as it likes and closes it when it likes.
class PipedRun {
 public:
  using Serve = std::function<Status(io::Reader& in, io::Writer& out)>;

  explicit PipedRun(Serve serve);
  // Closes the input and waits for `serve` to return.
  ~PipedRun();
  PipedRun(const PipedRun&) = delete;
  PipedRun& operator=(const PipedRun&) = delete;

  bool Send(std::string_view line) { return in_.WriteLine(line); }
  // The next line written, or nothing when none came.
  std::optional<std::string> Next() { return out_.ReadLine(); }
  void CloseInput() { in_.CloseWrite(); }
  // What `serve` returned, once it has; nothing when it still runs after
  // the pipe's patience.
  std::optional<Status> Ended();

 private:
  LinePipe in_, out_;
  std::mutex mu_;
  std::condition_variable ended_;
  std::optional<Status> result_;
  std::thread thread_;
};

}  // namespace tavro::testing
