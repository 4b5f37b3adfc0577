/*
 * Tests the text writers and readers over strings and file descriptors. An FdWriter holds text
 * until Flush unless made unbuffered. A tied unbuffered writer flushes the buffered one before
 * each of its own writes, so both keep their order on one descriptor. A failed write stays failed,
 * and ReaderGone tells a closed pipe from other faults. Readers split lines on "\n" alone, can
 * drop lines longer than a bound, and hand the rest to ReadAll. A read that fails is reported
 * apart from the end of input.
 */
#include "base/text_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace tavro::io {
namespace {

// Both ends of a pipe, closed at the end of the test.
struct Pipe {
  Pipe() {
    // The read end is made nonblocking so Drain returns what has arrived instead of waiting on an
    // empty pipe.
    EXPECT_EQ(::pipe(fds), 0);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    if (fds[0] >= 0) ::close(fds[0]);
    CloseWriteEnd();
  }
  void CloseWriteEnd() {
    if (fds[1] >= 0) ::close(fds[1]);
    // -1 marks the end as closed, so the destructor never closes it a second time.
    fds[1] = -1;
  }
  // What has arrived so far.
  std::string Drain() {
    std::string got;
    char buf[4096];
    // The loop stops when read gives 0 because the write end is closed, or -1 because an empty
    // nonblocking pipe has nothing yet.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, n);
    return got;
  }
  int fds[2] = {-1, -1};
};

TEST(Writer, WritesTextAndIntegers) {
  StringWriter out;
  out << "a" << std::string_view("b") << std::string("c") << 'd' << ' ' << 0 << ' ' << -7 << ' '
      << INT_MIN << ' ' << LONG_MIN << ' ' << LLONG_MAX << ' ' << 42u << ' ' << ULONG_MAX << ' '
      << std::size_t{3} << ' ' << ULLONG_MAX;
  // The minimum values are printed in full, sign and all, and the largest unsigned values with no
  // sign at all.
  EXPECT_EQ(out.str(), "abcd 0 -7 -2147483648 -9223372036854775808 9223372036854775807 42 "
                       "18446744073709551615 3 18446744073709551615");
  EXPECT_TRUE(out.Flush());
  EXPECT_FALSE(out.Failed());
}

TEST(FdWriter, KeepsTextUntilFlushed) {
  Pipe p;
  FdWriter out(p.fds[1]);
  out << "held" << 1;
  // Nothing has reached the pipe before Flush.
  EXPECT_EQ(p.Drain(), "");
  ASSERT_TRUE(out.Flush());
  EXPECT_EQ(p.Drain(), "held1");
}

TEST(FdWriter, PassesOnLongTextInOrder) {
  Pipe p;
  FdWriter out(p.fds[1]);
  const std::string block(5000, 'x'), big(20000, 'y');
  out << "<" << block << block << big << ">";
  ASSERT_TRUE(out.Flush());
  // All 30002 bytes wait in the pipe until Drain reads them, so they must fit its capacity.
  EXPECT_EQ(p.Drain(), "<" + block + block + big + ">");
}

TEST(FdWriter, TiedErrorStreamKeepsTheOrderOnOnePipe) {
  Pipe p;
  FdWriter out(p.fds[1]);
  FdWriter err(p.fds[1], /*unbuffered=*/true);
  // Tie makes each write to err flush out first: "out 1" is never flushed by hand, yet it comes
  // before "err 1".
  err.Tie(&out);
  out << "out 1\n";
  err << "err 1\n";
  EXPECT_EQ(p.Drain(), "out 1\nerr 1\n");
  out << "out 2\n";
  err << "err 2\n";
  out << "out 3\n";
  ASSERT_TRUE(out.Flush());
  // Writing "err 2" flushed "out 2" ahead of it, while "out 3" waited for the explicit Flush.
  EXPECT_EQ(p.Drain(), "out 2\nerr 2\nout 3\n");
}

TEST(FdWriter, AFullDeviceFailsForGood) {
  const int fd = ::open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  for (bool unbuffered : {false, true}) {
    FdWriter out(fd, unbuffered);
    out << "text";
    // The unbuffered writer writes at once and fails on <<; the buffered one fails only when Flush
    // writes.
    EXPECT_EQ(out.Failed(), unbuffered);
    auto flushed = out.Flush();
    ASSERT_FALSE(flushed);
    EXPECT_EQ(flushed.error().Text(), "write: No space left on device");
    EXPECT_TRUE(out.Failed());
    EXPECT_FALSE(out.Flush());
    EXPECT_FALSE(out.ReaderGone()) << "a full device is a fault";
  }
  ::close(fd);
}

TEST(FdWriter, TellsAPipeWhoseReaderHasGone) {
  // As the programs do once libcurl is loaded.
  std::signal(SIGPIPE, SIG_IGN);
  Pipe pipe;
  ::close(pipe.fds[0]);
  pipe.fds[0] = -1;
  FdWriter out(pipe.fds[1]);
  out << "text";
  // Nothing has been written yet, so the gone reader is not yet known.
  EXPECT_FALSE(out.ReaderGone());
  EXPECT_FALSE(out.Flush());
  EXPECT_TRUE(out.ReaderGone());
}

struct LinesCase {
  std::string input;
  std::vector<std::string> lines;
};

// A last line without "\n" still counts, a final "\n" adds no empty line, and empty input gives no
// lines.
const LinesCase kLinesCases[] = {
    {"", {}},
    {"a\nb\n", {"a", "b"}},
    {"a\nb", {"a", "b"}},
    {"\n", {""}},
    {"\n\nc", {"", "", "c"}},
    // The line end is "\n" alone: a carriage return stays on the line.
    {"a\r\nb\r\n", {"a\r", "b\r"}},
};

std::vector<std::string> AllLines(Reader& in) {
  std::vector<std::string> lines;
  for (std::string line; in.ReadLine(line);) lines.push_back(line);
  return lines;
}

TEST(Reader, ReadsLinesFromAString) {
  for (const LinesCase& c : kLinesCases) {
    StringReader in(c.input);
    EXPECT_EQ(AllLines(in), c.lines) << c.input;
    EXPECT_FALSE(in.Failed());
  }
}

TEST(Reader, ReadsLinesFromAPipe) {
  for (const LinesCase& c : kLinesCases) {
    Pipe p;
    ASSERT_EQ(::write(p.fds[1], c.input.data(), c.input.size()),
              static_cast<ssize_t>(c.input.size()));
    p.CloseWriteEnd();
    FdReader in(p.fds[0]);
    EXPECT_EQ(AllLines(in), c.lines) << c.input;
  }
}

// A line over the bound is read past and not kept; what follows it is read
// as ever, in the same read or after many.
TEST(Reader, BoundedLinesDropWhatIsTooLong) {
  using Read = Reader::LineRead;
  struct Case {
    std::string input;
    std::vector<std::pair<Read, std::string>> lines;
  };
  const std::string long_line(30000, 'z');
  const std::vector<Case> cases = {
      {"abc\nabcd\nab", {{Read::kLine, "abc"}, {Read::kTooLong, ""}, {Read::kLine, "ab"}}},
      {"abcd", {{Read::kTooLong, ""}}},
      {"\n\n", {{Read::kLine, ""}, {Read::kLine, ""}}},
      {long_line + "\nxyz\n" + long_line,
       {{Read::kTooLong, ""}, {Read::kLine, "xyz"}, {Read::kTooLong, ""}}},
  };
  for (const Case& c : cases) {
    Pipe p;
    ::fcntl(p.fds[0], F_SETFL, 0);  // the reader waits for the writer
    std::thread writer([&] {
      {
        // The writer is scoped so it is destroyed before the write end closes; only that close
        // lets the reader see the end of input.
        FdWriter out(p.fds[1], /*unbuffered=*/true);
        out << c.input;
      }
      p.CloseWriteEnd();
    });
    FdReader piped(p.fds[0]);
    StringReader whole(c.input);
    for (Reader* in : {static_cast<Reader*>(&piped), static_cast<Reader*>(&whole)}) {
      std::vector<std::pair<Read, std::string>> got;
      // Seeded with old text to show that kTooLong leaves line empty rather than keeping what it
      // held.
      std::string line = "left over";
      // With a bound of 3, "abc" fits and is kept, while "abcd" is read to its "\n" and dropped.
      for (Read r; (r = in->ReadLine(line, 3)) != Read::kEnd;) got.emplace_back(r, line);
      EXPECT_EQ(got, c.lines) << c.input.substr(0, 20);
    }
    writer.join();
  }
}

TEST(Reader, ReadAllTakesWhatTheLinesLeft) {
  std::string long_line(20000, 'z');
  StringReader in("first\n" + long_line + "\nlast");
  std::string line;
  ASSERT_TRUE(in.ReadLine(line));
  EXPECT_EQ(line, "first");
  auto rest = in.ReadAll();
  ASSERT_TRUE(rest);
  // ReadAll returns what ReadLine had already taken in, plus the rest, including a line longer
  // than any buffer.
  EXPECT_EQ(*rest, long_line + "\nlast");
  EXPECT_FALSE(in.ReadLine(line));
}

TEST(FdReader, ReadAllCrossesBuffers) {
  char path[] = "/tmp/text_io_test.XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::unlink(path);
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::lseek(fd, 0, SEEK_SET);
  FdReader in(fd);
  auto all = in.ReadAll();
  ::close(fd);
  ASSERT_TRUE(all);
  EXPECT_EQ(*all, text);
}

TEST(FdReader, AFailedReadIsNotTheEndOfInput) {
  const int fd = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  FdReader lines(fd), all(fd);
  std::string line;
  // Reading a directory fails with EISDIR; ReadLine gives false as it does at the end, and only
  // Failed tells the two apart.
  EXPECT_FALSE(lines.ReadLine(line));
  EXPECT_TRUE(lines.Failed());
  auto got = all.ReadAll();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Text(), "read: Is a directory");
  ::close(fd);
}

}  // namespace
}  // namespace tavro::io
