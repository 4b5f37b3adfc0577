#include "pelk/hang_up_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tavro::mcp {

namespace {

// Waits for `fds` or `timeout_ms` (-1: no end), through interruptions; the
// number of descriptors with news, 0 when the time passed, -1 on failure.
int PollOn(pollfd* fds, nfds_t n, int timeout_ms) {
  while (true) {
    const int ready = ::poll(fds, n, timeout_ms);
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

}  // namespace

HangUpWatch::HangUpWatch(int fd, Clock::duration grace, std::function<void()> then)
    : then_(std::move(then)) {
  if (fd < 0 || ::pipe2(stop_, O_CLOEXEC) != 0) return;
  try {
    thread_ = std::thread([this, fd, grace] { Watch(fd, grace); });
  } catch (const std::system_error&) {
    // Without a thread the input is simply not watched.
  }
}

void HangUpWatch::Watch(int fd, Clock::duration grace) {
  // Only a hang-up is asked for, so bytes waiting to be read do not wake
  // the watch; POLLRDHUP is a socket's half close, POLLHUP a pipe's.
  pollfd fds[2] = {{fd, POLLRDHUP, 0}, {stop_[0], POLLIN, 0}};
  if (PollOn(fds, 2, -1) <= 0 || fds[1].revents != 0) return;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(grace).count();
  if (PollOn(&fds[1], 1, static_cast<int>(ms)) != 0) return;
  fired_ = true;
  then_();
}

void HangUpWatch::Stop() {
  if (stop_[1] >= 0) ::close(stop_[1]);
  stop_[1] = -1;
  if (thread_.joinable()) thread_.join();
  if (stop_[0] >= 0) ::close(stop_[0]);
  stop_[0] = -1;
}

}  // namespace tavro::mcp
