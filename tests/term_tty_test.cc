// The real terminal on a pseudo-terminal: raw mode in and out, sizes, input,
// and the signals that must leave the terminal as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "term/terminal.h"

namespace tavro::term {
namespace {

using namespace std::chrono_literals;

class Pty {
 public:
  Pty() {
    winsize ws{24, 80, 0, 0};
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    ::tcgetattr(slave, &original);
  }
  ~Pty() {
    ::close(master);
    ::close(slave);
  }

  // What the program wrote, once `until` shows at or after `from`. Giving
  // up after a while only keeps a broken test from hanging: a child on a
  // busy machine may take seconds to start.
  std::string Read(const std::string& until, std::size_t from = 0) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (true) {
      char buf[1024];
      ssize_t n;
      while ((n = ::read(master, buf, sizeof buf)) > 0) seen.append(buf, static_cast<std::size_t>(n));
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (seen.find(until, from) != std::string::npos || left <= 0ms) break;
      pollfd ready{master, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) > 0 && !(ready.revents & POLLIN)) break;
    }
    return seen;
  }

  termios Modes() const {
    termios t{};
    ::tcgetattr(slave, &t);
    return t;
  }

  int master = -1;
  int slave = -1;
  termios original{};
  std::string seen;
};

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

bool IsRaw(const termios& t) { return !(t.c_lflag & (ICANON | ECHO | ISIG)) && !(t.c_iflag & (ICRNL | IXON)); }

TEST(TermTty, EnterAndLeave) {
  Pty pty;
  ASSERT_TRUE(IsTerminal(pty.slave));
  ASSERT_FALSE(IsRaw(pty.original));
  auto t = TerminalOn(pty.slave, pty.slave);
  ASSERT_TRUE(t->Enter({}));
  EXPECT_TRUE(IsRaw(pty.Modes()));
  EXPECT_EQ(pty.Read("\x1b[?2004h"), "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?2004h");
  t->Leave();
  EXPECT_TRUE(SameModes(pty.Modes(), pty.original));
  EXPECT_TRUE(pty.Read("\x1b[?1049l").ends_with("\x1b[0m\x1b[?7h\x1b[?25h\x1b[?2004l\x1b[?1049l"));
  t->Leave();  // twice is harmless
}

TEST(TermTty, WithoutAlternateScreenOrPasteMarks) {
  Pty pty;
  auto t = TerminalOn(pty.slave, pty.slave);
  ASSERT_TRUE(t->Enter({.alt_screen = false, .bracketed_paste = false}));
  t->Leave();
  EXPECT_EQ(pty.Read("\x1b[?25h"), "\x1b[?25l\x1b[?7l\x1b[0m\x1b[?7h\x1b[?25h");
}

TEST(TermTty, OnlyOneTerminalAtATime) {
  Pty a, b;
  auto ta = TerminalOn(a.slave, a.slave);
  auto tb = TerminalOn(b.slave, b.slave);
  ASSERT_TRUE(ta->Enter({}));
  EXPECT_FALSE(tb->Enter({}));
  ta->Leave();
  EXPECT_TRUE(tb->Enter({}));
}

TEST(TermTty, NotATerminal) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_FALSE(IsTerminal(fds[0]));
  auto t = TerminalOn(fds[0], fds[1]);
  EXPECT_FALSE(t->Enter({}));
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(TermTty, SizeInputWindowChangesAndWakeUps) {
  Pty pty;
  auto t = TerminalOn(pty.slave, pty.slave);
  ASSERT_TRUE(t->Enter({}));
  EXPECT_EQ(t->GetSize(), (Size{80, 24}));

  ASSERT_EQ(::write(pty.master, "x\x1b[A", 4), 4);
  // Each wait returns at its event; the time-outs only end a broken run.
  auto ev = t->Wait(-1, 10s);
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->input, "x\x1b[A");

  winsize ws{30, 100, 0, 0};
  ::ioctl(pty.master, TIOCSWINSZ, &ws);
  ::raise(SIGWINCH);  // the pty is not our controlling terminal, so send it ourselves
  bool resized = false;
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!resized && std::chrono::steady_clock::now() < give_up) {
    ev = t->Wait(-1, 100ms);
    ASSERT_TRUE(ev);
    resized = ev->resized;
  }
  EXPECT_TRUE(resized);
  EXPECT_EQ(t->GetSize(), (Size{100, 30}));

  const int wake = ::eventfd(0, EFD_NONBLOCK);
  const std::uint64_t one = 1;
  ASSERT_EQ(::write(wake, &one, sizeof one), 8);
  ev = t->Wait(wake, 10s);
  ASSERT_TRUE(ev);
  EXPECT_TRUE(ev->woken);
  ::close(wake);

  ev = t->Wait(-1, 10ms);
  ASSERT_TRUE(ev);
  EXPECT_TRUE(ev->input.empty() && !ev->resized && !ev->woken);
  t->Leave();
}

// A child process that enters raw mode on the pty and waits to be signalled.
pid_t StartRawChild(Pty& pty) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);  // a group of its own whose parent is outside: a suspend really stops it
    auto t = TerminalOn(pty.slave, pty.slave);
    if (!t->Enter({})) ::_exit(3);
    while (true) (void)t->Wait(-1, std::nullopt);
  }
  return pid;
}

TEST(TermTty, TerminatingSignalsRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    Pty pty;
    const pid_t pid = StartRawChild(pty);
    ASSERT_GT(pid, 0);
    pty.Read("\x1b[?2004h");
    ASSERT_TRUE(IsRaw(pty.Modes())) << strsignal(sig);
    ::kill(pid, sig);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << strsignal(sig) << " status " << status;
    EXPECT_TRUE(SameModes(pty.Modes(), pty.original)) << strsignal(sig);
    EXPECT_TRUE(pty.Read("\x1b[?1049l").ends_with("\x1b[?1049l")) << strsignal(sig);
  }
}

TEST(TermTty, SuspendRestoresAndResumeTakesRawModeBack) {
  Pty pty;
  const pid_t pid = StartRawChild(pty);
  ASSERT_GT(pid, 0);
  pty.Read("\x1b[?2004h");
  ::kill(pid, SIGTSTP);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(SameModes(pty.Modes(), pty.original));
  EXPECT_TRUE(pty.Read("\x1b[?1049l").ends_with("\x1b[?1049l"));

  const std::size_t before = pty.seen.size();
  ::kill(pid, SIGCONT);
  EXPECT_NE(pty.Read("\x1b[?1049h", before).find("\x1b[?1049h", before), std::string::npos);
  EXPECT_TRUE(IsRaw(pty.Modes())) << "the modes are set before the screen is asked for";

  ::kill(pid, SIGTERM);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(SameModes(pty.Modes(), pty.original));
}

}  // namespace
}  // namespace tavro::term
