/*
 * Buffered text output and line input. Writer turns text and numbers into views for a subclass's
 * Append, flushing any tied writer first, and stops appending after the first failure. FdWriter
 * gathers text in an 8192-byte buffer; Reader uses the unread bytes of buffer_ from pos_ on before
 * asking Fill for more.
 */
#include "base/text_io.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace tavro::io {

namespace {

constexpr std::size_t kBufferSize = 8192;

std::string ErrnoText(int code) { return std::strerror(code); }

}  // namespace

Writer& Writer::operator<<(std::string_view text) {
  // The tie is flushed even when the text is empty or this writer has failed.
  if (tie_) tie_->flush();
  if (!Failed() && !text.empty()) Append(text);
  return *this;
}

Writer& Writer::Signed(long long v) {
  // 24 bytes exceed the 20 characters of the longest value, so to_chars always has room.
  char buf[24];
  auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return *this << std::string_view(buf, static_cast<std::size_t>(end - buf));
}

Writer& Writer::Unsigned(unsigned long long v) {
  char buf[24];
  auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return *this << std::string_view(buf, static_cast<std::size_t>(end - buf));
}

Status Writer::Flush() {
  if (!Failed()) Drain();
  return Outcome();
}

Status Writer::FlushSoFar() {
  if (!Failed()) DrainSoFar();
  return Outcome();
}

Status Writer::Outcome() const {
  if (Failed()) return Fail("write: " + error_);
  return {};
}

void Writer::RecordFailure(int code) {
  if (error_.empty()) error_ = ErrnoText(code);
}

void Writer::RecordFailureOf(const Writer& next) {
  if (error_.empty()) error_ = next.error_;
}

FdWriter::FdWriter(int fd, bool unbuffered) : fd_(fd), unbuffered_(unbuffered) {
  if (!unbuffered_) buffer_.reserve(kBufferSize);
}

FdWriter::~FdWriter() { flush(); }

void FdWriter::Append(std::string_view text) {
  if (unbuffered_) return WriteOut(text);
  // With 8000 bytes held and 500 more, 8500 exceeds 8192: the 8000 go out first and the 500 are
  // kept.
  if (buffer_.size() + text.size() > kBufferSize) {
    Drain();
    if (Failed()) return;
  }
  // Text of 8192 bytes or more goes out directly rather than through the buffer.
  if (text.size() >= kBufferSize) return WriteOut(text);
  buffer_ += text;
}

void FdWriter::Drain() {
  if (buffer_.empty()) return;
  WriteOut(buffer_);
  buffer_.clear();
}

void FdWriter::WriteOut(std::string_view text) {
  // Loops because write may take fewer bytes than given; an interrupted call is retried, and a
  // broken pipe also sets reader_gone_.
  while (!text.empty()) {
    const ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) reader_gone_ = true;
      return RecordFailure(errno);
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool Reader::ReadLine(std::string& line) {
  return ReadLine(line, std::string::npos) != LineRead::kEnd;
}

Reader::LineRead Reader::ReadLine(std::string& line, std::size_t longest) {
  line.clear();
  bool any = false;
  bool too_long = false;
  for (;;) {
    if (pos_ == buffer_.size()) {
      buffer_.clear();
      pos_ = 0;
      if (Failed() || !Fill()) {
        // No byte since the call began means end of input; after a failure a partly read line is
        // dropped.
        if (!any || Failed()) return LineRead::kEnd;
        return too_long ? LineRead::kTooLong : LineRead::kLine;
      }
    }
    any = true;
    const std::size_t end = buffer_.find('\n', pos_);
    const std::size_t stop = end == std::string::npos ? buffer_.size() : end;
    // Overflow-free test of line.size() plus the piece passing longest: with longest 10, 6 held
    // and 5 more, 5 exceeds 4.
    if (!too_long && stop - pos_ > longest - line.size()) {
      too_long = true;
      std::string().swap(line);  // what it held is given back, not kept
    }
    if (!too_long) line.append(buffer_, pos_, stop - pos_);
    if (end != std::string::npos) {
      pos_ = end + 1;
      return too_long ? LineRead::kTooLong : LineRead::kLine;
    }
    pos_ = buffer_.size();
  }
}

Result<std::string> Reader::ReadAll() {
  // Bytes a ReadLine left unread come first.
  std::string all = buffer_.substr(pos_);
  buffer_.clear();
  pos_ = 0;
  while (!Failed() && Fill()) {
    all += buffer_;
    buffer_.clear();
  }
  if (Failed()) return Fail("read: " + error_);
  return all;
}

void Reader::RecordFailure(int code) {
  if (error_.empty()) error_ = ErrnoText(code);
}

bool FdReader::Fill() {
  // Sized to 8192 for read, then cut to what it returned; end of input and errors leave it empty.
  buffer_.resize(kBufferSize);
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      buffer_.clear();
      if (n < 0) RecordFailure(errno);
      return false;
    }
    buffer_.resize(static_cast<std::size_t>(n));
    return true;
  }
}

StringReader::StringReader(std::string text) { buffer_ = std::move(text); }

}  // namespace tavro::io
