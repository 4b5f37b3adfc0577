// The queue that background tasks post their messages to. It wakes the loop
// through a descriptor that the loop waits on together with the terminal.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "base/error.h"
#include "term/msg.h"

namespace tavro::term {

class MessageQueue {
 public:
  // Shared, so that a task still running when the loop has ended posts into
  // a queue that nobody reads rather than into freed memory.
  static Result<std::shared_ptr<MessageQueue>> Create();
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // From any thread.
  void Post(Msg msg);
  // Everything posted so far, in order; clears the wake descriptor.
  std::vector<Msg> TakeAll();
  // Readable while messages wait.
  int WakeFd() const { return wake_fd_; }

 private:
  explicit MessageQueue(int wake_fd) : wake_fd_(wake_fd) {}

  int wake_fd_;
  std::mutex mutex_;
  std::deque<Msg> messages_;
};

}  // namespace tavro::term
