// Tells when the client has closed its end of the bridge's input while the
// bridge is not reading it yet (the handshake with the remote and its tool
// list come first), without reading it: a pipe or a socket reports the
// hang-up of its writer even while bytes wait in it, and those stay for the
// reader that comes later. An input that reports no hang-up (a file, a
// terminal that is not hung up) is never taken for ended.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "base/context.h"

namespace tavro::mcp {

class HangUpWatch {
 public:
  // Calls `then` once, from a thread of its own, when `grace` has passed
  // since the writer of `fd` went away, unless Stop comes first. With `fd`
  // below 0, or when no thread or pipe can be had, it watches nothing.
  HangUpWatch(int fd, Clock::duration grace, std::function<void()> then);
  ~HangUpWatch() { Stop(); }
  HangUpWatch(const HangUpWatch&) = delete;
  HangUpWatch& operator=(const HangUpWatch&) = delete;

  // Ends the watch; `then` has run by now or never will.
  void Stop();
  // `then` was called.
  bool Fired() const { return fired_; }

 private:
  void Watch(int fd, Clock::duration grace);

  std::function<void()> then_;
  int stop_[2] = {-1, -1};  // closing the write end stops the watch
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

}  // namespace tavro::mcp
