/*
 * LinePipe wraps one close-on-exec pipe that writes whole lines and reads them back through a
 * buffer, which keeps bytes past the first line end for the next call. PipedRun runs `serve` in a
 * thread on the reading end of one LinePipe and the writing end of another. It closes that output
 * when `serve` returns, so the test's reads end, and passes the status to Ended under a mutex and
 * condition variable.
 */
#include "tests/support/line_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace tavro::testing {

LinePipe::LinePipe() {
  // Close-on-exec keeps a started child from holding an end open, which would hide the end of
  // input from the reader.
  if (pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("line pipe: cannot make a pipe");
}

LinePipe::~LinePipe() {
  CloseRead();
  CloseWrite();
}

bool LinePipe::WriteLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  std::string_view rest = text;
  // write may take part of the text; a zero or failed write ends with false.
  while (!rest.empty()) {
    const ssize_t n = write(fds_[1], rest.data(), rest.size());
    if (n <= 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::string> LinePipe::ReadLine(std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (true) {
    if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fds_[0], POLLIN, 0};
    // On a timeout or interrupted poll, the loop goes round again and works out the time left.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[65536];
    const ssize_t n = read(fds_[0], chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

void LinePipe::CloseRead() {
  if (fds_[0] >= 0) close(fds_[0]);
  fds_[0] = -1;
}

void LinePipe::CloseWrite() {
  if (fds_[1] >= 0) close(fds_[1]);
  fds_[1] = -1;
}

PipedRun::PipedRun(Serve serve) {
  thread_ = std::thread([this, serve = std::move(serve)] {
    io::FdReader in(in_.ReadEnd());
    Status st;
    {
      io::FdWriter out(out_.WriteEnd());
      st = serve(in, out);
    }
    // Once `serve` is done, closing the write end makes Next return nothing instead of waiting out
    // its patience.
    out_.CloseWrite();
    {
      std::lock_guard lock(mu_);
      result_ = std::move(st);
    }
    ended_.notify_all();
  });
}

PipedRun::~PipedRun() {
  // The input is closed first so `serve` sees the end of its input and returns; otherwise the join
  // could wait forever.
  in_.CloseWrite();
  thread_.join();
}

std::optional<Status> PipedRun::Ended() {
  std::unique_lock lock(mu_);
  ended_.wait_for(lock, LinePipe::kPatience, [this] { return result_.has_value(); });
  return result_;
}

}  // namespace tavro::testing
