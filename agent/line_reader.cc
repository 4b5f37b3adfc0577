/*
 * Reads the child's output into one buffer and hands out lines as views into it. Next looks for a
 * line feed from scan_ onward. When the buffer is full it shifts or doubles it, then calls Read to
 * get more bytes. Once EndWith is set, Read polls the ended descriptor alongside the non-blocking
 * pipe to learn when the output is over.
 */
#include "agent/line_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tavro::agent {

namespace {

std::string_view WithoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string Size(std::size_t bytes) {
  // A limit of 16 << 20 reads "16 MiB"; 1000 reads "1000 bytes".
  if (bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

LineReader::LineReader(int fd, std::size_t first_buffer, std::size_t longest_line)
    : fd_(fd), longest_(longest_line) {
  // The first buffer never exceeds the line limit.
  buffer_.resize(std::min(first_buffer, longest_line));
}

void LineReader::EndWith(int ended) {
  ended_ = ended;
  // Non-blocking, so that Read gets EAGAIN and can poll both descriptors rather than block on a
  // pipe that something else still holds open.
  if (ended_ >= 0) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

ssize_t LineReader::Read(char* into, std::size_t room) {
  while (true) {
    const ssize_t n = ::read(fd_, into, room);
    if (n >= 0 || ended_ < 0 || errno != EAGAIN) return n;
    // The writer wrote all it will before it ended: an empty pipe after
    // its end is the end of its output.
    if (writer_gone_) return 0;
    pollfd fds[2] = {{fd_, POLLIN, 0}, {ended_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return -1;
    // The loop then reads once more, to drain what the writer wrote before it ended.
    if (fds[1].revents != 0) writer_gone_ = true;
  }
}

Result<std::optional<std::string_view>> LineReader::Next() {
  while (true) {
    const char* found =
        static_cast<const char*>(std::memchr(buffer_.data() + scan_, '\n', end_ - scan_));
    if (found) {
      const std::size_t at = static_cast<std::size_t>(found - buffer_.data());
      std::string_view line(buffer_.data() + start_, at - start_);
      start_ = scan_ = at + 1;
      return WithoutCarriageReturn(line);
    }
    // Bytes already searched are not searched again after the next read.
    scan_ = end_;
    if (at_end_) {
      if (start_ == end_) return std::nullopt;
      std::string_view line(buffer_.data() + start_, end_ - start_);
      start_ = scan_ = end_;
      return WithoutCarriageReturn(line);
    }
    if (end_ == buffer_.size()) {
      // Shifting the partial line to the front comes first; the buffer grows only when one line
      // fills it whole, for example from 1 to 2, 4, 8 and then 16 MiB.
      if (start_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= start_;
        scan_ = end_;
        start_ = 0;
      } else if (buffer_.size() < longest_) {
        buffer_.resize(std::min(buffer_.size() * 2, longest_));
      } else {
        // at_end_ with start_ == end_ makes every later call report the end.
        at_end_ = true;
        start_ = scan_ = end_;
        return Fail("the coding agent wrote a line longer than " + Size(longest_));
      }
    }
    const ssize_t n = Read(buffer_.data() + end_, buffer_.size() - end_);
    if (n > 0) {
      end_ += static_cast<std::size_t>(n);
    } else if (n == 0) {
      // The loop goes round once more, to hand out a last line that has no line feed.
      at_end_ = true;
    } else if (errno != EINTR) {
      const int code = errno;
      at_end_ = true;
      start_ = scan_ = end_;
      return Fail(std::string("reading the coding agent's output: ") + std::strerror(code));
    }
  }
}

bool LineReader::Discard() {
  char sink[1 << 16];
  while (true) {
    const ssize_t n = Read(sink, sizeof sink);
    // Only an end of output counts as done; reads that return data keep draining.
    if (n == 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

}  // namespace tavro::agent
