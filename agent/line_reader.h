// The coding agent's standard output, line by line as it arrives. A line
// ends at a line feed; a carriage return before it and the line feed are not
// part of the line, and a last line without a line feed counts too. The
// buffer starts small and grows up to the longest line accepted, so an
// ordinary run costs little and one huge event still fits.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tavro::agent {

class LineReader {
 public:
  static constexpr std::size_t kFirstBuffer = std::size_t{1} << 20;
  // Bytes of the longest line, its line feed included.
  static constexpr std::size_t kLongestLine = std::size_t{16} << 20;

  // Reads `fd`, which it does not own.
  explicit LineReader(int fd, std::size_t first_buffer = kFirstBuffer,
                      std::size_t longest_line = kLongestLine);

  // The output ends once `ended` is readable (the writer has ended) and
  // what it wrote has been read, even when something it started still
  // holds the pipe open. -1: at the pipe's end alone.
  void EndWith(int ended);

  // The next line, valid until the next call; nothing at the end of the
  // output. A line longer than the limit, or a failed read, is the error,
  // and the reader is then spent.
  Result<std::optional<std::string_view>> Next();

  // Reads the rest of the output and drops it, so that a child still
  // writing is not blocked on a full pipe. True at its end, false when a
  // read failed.
  bool Discard();

 private:
  // read(2) on the output, ending at `ended_`.
  ssize_t Read(char* into, std::size_t room);

  int fd_;
  int ended_ = -1;
  bool writer_gone_ = false;
  std::size_t longest_;
  std::string buffer_;
  std::size_t start_ = 0;  // first byte of the current line
  std::size_t scan_ = 0;   // searched for a line feed up to here
  std::size_t end_ = 0;    // bytes read up to here
  bool at_end_ = false;
};

}  // namespace tavro::agent
