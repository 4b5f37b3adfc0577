// Buffered text output and line input on file descriptors and strings.
//
// The program's own in place of the standard streams: any std::ostream
// builds the classic locale with all its facets when the program starts,
// which costs a short run such as `tavro --version` a good part of its time.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace tavro::io {

// A text sink. A write that fails makes the writer fail for good: later
// writes are dropped and Flush reports the first error.
class Writer {
 public:
  Writer() = default;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  virtual ~Writer() = default;

  Writer& operator<<(std::string_view text);
  Writer& operator<<(const char* text) { return *this << std::string_view(text); }
  Writer& operator<<(const std::string& text) { return *this << std::string_view(text); }
  Writer& operator<<(char c) { return *this << std::string_view(&c, 1); }
  Writer& operator<<(int v) { return Signed(v); }
  Writer& operator<<(long v) { return Signed(v); }
  Writer& operator<<(long long v) { return Signed(v); }
  Writer& operator<<(unsigned v) { return Unsigned(v); }
  Writer& operator<<(unsigned long v) { return Unsigned(v); }
  Writer& operator<<(unsigned long long v) { return Unsigned(v); }

  // Hands on everything buffered; the error of the first failed write.
  Status Flush();
  void flush() { (void)Flush(); }
  // Flush for a stream written in pieces as they arrive: hands on all but
  // what the next piece may still complete (a character cut in two), which
  // a writer that changes its text keeps back until more comes or Flush.
  Status FlushSoFar();
  bool Failed() const { return !error_.empty(); }

  // `first` is flushed before each write to this writer, so that text
  // written to both reaches a shared destination in the order written.
  void Tie(Writer* first) { tie_ = first; }

  // Where data meant for programs goes unchanged: this writer, or the one
  // that a writer which changes its text hands that text on to.
  virtual Writer& Verbatim() { return *this; }

 protected:
  // Takes `text`, all of it, or records a failure.
  virtual void Append(std::string_view text) = 0;
  // Passes on what Append kept back.
  virtual void Drain() {}
  // Drain, but for what more text may still complete; all by default.
  virtual void DrainSoFar() { Drain(); }
  // Records the failure of a write with errno `code`; the first one stays.
  void RecordFailure(int code);
  // Records the failure of `next`, a writer this one hands its text on to.
  void RecordFailureOf(const Writer& next);

 private:
  Writer& Signed(long long v);
  Writer& Unsigned(unsigned long long v);
  // The error of the first failed write, if any.
  Status Outcome() const;

  Writer* tie_ = nullptr;
  std::string error_;
};

// Writes to a file descriptor it does not own, through an 8 KiB buffer or,
// for standard error, at once.
class FdWriter : public Writer {
 public:
  explicit FdWriter(int fd, bool unbuffered = false);
  ~FdWriter() override;

  // A write failed because the descriptor is a pipe whose reader has gone
  // (`tavro show X | head -3`), which is the reader's choice, not a fault.
  bool ReaderGone() const { return reader_gone_; }

 protected:
  void Append(std::string_view text) override;
  void Drain() override;

 private:
  void WriteOut(std::string_view text);

  int fd_;
  bool unbuffered_;
  bool reader_gone_ = false;
  std::string buffer_;
};

// Collects the text in memory.
class StringWriter : public Writer {
 public:
  const std::string& str() const { return text_; }

 protected:
  void Append(std::string_view text) override { text_ += text; }

 private:
  std::string text_;
};

// A text source.
class Reader {
 public:
  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  virtual ~Reader() = default;

  // The next line without its "\n" (a "\r" before it stays); a last line
  // without a line end counts. False at the end of input or after an error.
  bool ReadLine(std::string& line);

  enum class LineRead { kLine, kTooLong, kEnd };
  // ReadLine for input that may hold anything: a line of more than
  // `longest` bytes is read to its end but not kept, so that memory stays
  // within the bound whatever comes, and the next call starts after it;
  // `line` is then empty. kEnd at the end of input or after an error.
  LineRead ReadLine(std::string& line, std::size_t longest);
  // The descriptor read, for a caller that waits on it; -1 when there is
  // none.
  virtual int Descriptor() const { return -1; }
  // Everything left.
  Result<std::string> ReadAll();
  // A read failed (not the end of input).
  bool Failed() const { return !error_.empty(); }

 protected:
  // Puts the next bytes in `buffer_`, at least one; false at the end of
  // input or after a failure recorded with RecordFailure.
  virtual bool Fill() = 0;
  void RecordFailure(int code);

  std::string buffer_;
  std::size_t pos_ = 0;

 private:
  std::string error_;
};

// Reads a file descriptor it does not own.
class FdReader : public Reader {
 public:
  explicit FdReader(int fd) : fd_(fd) {}
  int Descriptor() const override { return fd_; }

 protected:
  bool Fill() override;

 private:
  int fd_;
};

class StringReader : public Reader {
 public:
  explicit StringReader(std::string text);

 protected:
  bool Fill() override { return false; }
};

}  // namespace tavro::io
