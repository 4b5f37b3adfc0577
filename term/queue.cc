#include "term/queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace tavro::term {

Result<std::shared_ptr<MessageQueue>> MessageQueue::Create() {
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return Fail(std::string("message queue: ") + std::strerror(errno));
  return std::shared_ptr<MessageQueue>(new MessageQueue(fd));
}

MessageQueue::~MessageQueue() { ::close(wake_fd_); }

void MessageQueue::Post(Msg msg) {
  {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(msg));
  }
  const std::uint64_t one = 1;
  (void)!::write(wake_fd_, &one, sizeof one);
}

std::vector<Msg> MessageQueue::TakeAll() {
  // Clearing the counter first means a post that races with the take
  // leaves it set: at worst the loop wakes once for nothing.
  std::uint64_t count;
  (void)!::read(wake_fd_, &count, sizeof count);
  std::lock_guard lock(mutex_);
  std::vector<Msg> out(std::make_move_iterator(messages_.begin()), std::make_move_iterator(messages_.end()));
  messages_.clear();
  return out;
}

}  // namespace tavro::term
