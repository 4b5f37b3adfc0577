// The real terminal. Everything that touches termios, signals and the tty
// lives here.
//
// Signals: while entered, one handler records each signal's number in a pipe
// and a watcher thread acts on it, so the work is done outside the handler
// and under the same lock that whole frames are written with (a restoring
// sequence never lands inside a frame's escape sequence). Window changes
// and repaint requests reach Wait through a second pipe. Terminating signals
// restore the terminal and then end the process with the signal's default
// action; a suspend restores it, stops, and takes raw mode back on resume.
// A crash (a fault, an abort) cannot wait for another thread: its handler
// puts the modes back at once, then lets the crash take its course.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "term/terminal.h"

namespace tavro::term {

namespace {

constexpr int kSignals[] = {SIGWINCH, SIGTSTP, SIGCONT, SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr std::size_t kSignalCount = std::size(kSignals);
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kCrashSignalCount = std::size(kCrashSignals);
constexpr unsigned char kStopWatcher = 0;
constexpr char kResized = 'w';
constexpr char kRepaint = 'r';

std::atomic<int> g_signal_fd{-1};

extern "C" void OnSignal(int sig) {
  const int saved = errno;
  const int fd = g_signal_fd.load();
  if (fd >= 0) {
    const auto b = static_cast<unsigned char>(sig);
    (void)!::write(fd, &b, 1);
  }
  errno = saved;
}

Status WriteAll(int fd, std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = ::write(fd, s.data(), s.size());
    if (n > 0) {
      s.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else if (n < 0 && errno != EINTR) {
      return Fail(std::string("writing to the terminal: ") + std::strerror(errno));
    }
  }
  return {};
}

bool MakePipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  return true;
}

void ClosePipe(int fds[2]) {
  for (int i = 0; i < 2; ++i)
    if (fds[i] >= 0) ::close(fds[i]), fds[i] = -1;
}

class PosixTerminal;
std::atomic<PosixTerminal*> g_entered{nullptr};
void RestoreAtExit();
extern "C" void OnCrash(int sig);

class PosixTerminal final : public Terminal {
 public:
  PosixTerminal(int in_fd, int out_fd, bool owns) : in_fd_(in_fd), out_fd_(out_fd), owns_(owns) {}
  ~PosixTerminal() override {
    Leave();
    if (owns_) {
      ::close(in_fd_);
      if (out_fd_ != in_fd_) ::close(out_fd_);
    }
  }

  Status Enter(const TerminalOptions& options) override;
  void Leave() override;
  Size GetSize() override;
  Result<TerminalEvents> Wait(int wake_fd, std::optional<std::chrono::milliseconds> timeout) override;
  Status Write(std::string_view bytes) override;

  // Puts the terminal back as it was, from any thread; for the exit hook.
  void Restore() {
    std::unique_lock lock(out_mutex_, std::defer_lock);
    // A writer stuck on a dead terminal must not keep the modes from coming back.
    (void)lock.try_lock_for(std::chrono::milliseconds(200));
    RestoreModes();
  }
  // The same from a crash handler: no lock, only calls that are safe there.
  void RestoreFromCrash() {
    if (!raw_active_) return;
    (void)!::write(out_fd_, leave_.data(), leave_.size());
    ::tcsetattr(in_fd_, TCSANOW, &saved_);
    raw_active_ = false;
  }
  void InstallCrashHandlers();
  void RemoveCrashHandlers();
  // The handler that was there before, which the crash goes on to.
  const struct sigaction& OldCrashAction(std::size_t slot) const { return old_crash_[slot]; }

 private:
  void ApplyModes() {
    ::tcsetattr(in_fd_, TCSANOW, &raw_);
    if (!raw_active_) (void)WriteAll(out_fd_, enter_);
    raw_active_ = true;
  }
  void RestoreModes() {
    if (!raw_active_) return;
    (void)WriteAll(out_fd_, leave_);
    ::tcsetattr(in_fd_, TCSANOW, &saved_);
    raw_active_ = false;
  }
  void Notify(char what) { (void)!::write(event_pipe_[1], &what, 1); }
  void Watch();
  void Suspend();
  void Terminate(int sig);
  void InstallHandler(int sig, std::size_t slot);

  int in_fd_;
  int out_fd_;
  bool owns_;
  bool entered_ = false;
  termios saved_{};
  termios raw_{};
  std::string enter_;
  std::string leave_;
  int signal_pipe_[2] = {-1, -1};
  int event_pipe_[2] = {-1, -1};
  struct sigaction old_actions_[kSignalCount] = {};
  bool handled_[kSignalCount] = {};
  struct sigaction old_crash_[kCrashSignalCount] = {};
  bool crash_handled_[kCrashSignalCount] = {};
  std::thread watcher_;
  std::atomic<bool> leaving_{false};
  std::timed_mutex out_mutex_;
  bool raw_active_ = false;  // guarded by out_mutex_
};

void RestoreAtExit() {
  if (PosixTerminal* t = g_entered.load()) t->Restore();
}

extern "C" void OnCrash(int sig) {
  PosixTerminal* t = g_entered.load();
  if (!t) return;
  t->RestoreFromCrash();
  for (std::size_t i = 0; i < kCrashSignalCount; ++i)
    if (kCrashSignals[i] == sig) ::sigaction(sig, &t->OldCrashAction(i), nullptr);
  // Blocked until this handler returns; a fault also recurs when its
  // instruction runs again.
  ::raise(sig);
}

void PosixTerminal::InstallCrashHandlers() {
  for (std::size_t i = 0; i < kCrashSignalCount; ++i) {
    struct sigaction act {};
    act.sa_handler = OnCrash;
    ::sigemptyset(&act.sa_mask);
    act.sa_flags = SA_ONSTACK;
    crash_handled_[i] = ::sigaction(kCrashSignals[i], &act, &old_crash_[i]) == 0;
  }
}

void PosixTerminal::RemoveCrashHandlers() {
  for (std::size_t i = 0; i < kCrashSignalCount; ++i)
    if (crash_handled_[i]) ::sigaction(kCrashSignals[i], &old_crash_[i], nullptr), crash_handled_[i] = false;
}

void PosixTerminal::InstallHandler(int sig, std::size_t slot) {
  struct sigaction old {};
  ::sigaction(sig, nullptr, &old);
  // A signal the program was started to ignore stays ignored.
  if (old.sa_handler == SIG_IGN && sig != SIGWINCH && sig != SIGCONT) return;
  struct sigaction act {};
  act.sa_handler = OnSignal;
  ::sigemptyset(&act.sa_mask);
  act.sa_flags = SA_RESTART;
  ::sigaction(sig, &act, &old_actions_[slot]);
  handled_[slot] = true;
}

Status PosixTerminal::Enter(const TerminalOptions& options) {
  if (entered_) return {};
  PosixTerminal* expected = nullptr;
  if (!g_entered.compare_exchange_strong(expected, this)) return Fail("another terminal is already in use");
  if (::tcgetattr(in_fd_, &saved_) != 0) {
    g_entered = nullptr;
    return Fail(std::string("terminal: ") + std::strerror(errno));
  }
  if (!MakePipe(signal_pipe_) || !MakePipe(event_pipe_)) {
    ClosePipe(signal_pipe_);
    g_entered = nullptr;
    return Fail(std::string("terminal: ") + std::strerror(errno));
  }
  // The watcher blocks on the read end; only the handler's end must never block.
  ::fcntl(signal_pipe_[0], F_SETFL, 0);
  raw_ = saved_;
  ::cfmakeraw(&raw_);
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  enter_ = options.alt_screen ? "\x1b[?1049h" : "";
  enter_ += "\x1b[?25l\x1b[?7l";
  if (options.bracketed_paste) enter_ += "\x1b[?2004h";
  leave_ = "\x1b[0m\x1b[?7h\x1b[?25h";
  if (options.bracketed_paste) leave_ += "\x1b[?2004l";
  if (options.alt_screen) leave_ += "\x1b[?1049l";

  static std::once_flag exit_hook;
  std::call_once(exit_hook, [] { std::atexit(RestoreAtExit); });

  leaving_ = false;
  entered_ = true;
  g_signal_fd = signal_pipe_[1];
  for (std::size_t i = 0; i < kSignalCount; ++i) InstallHandler(kSignals[i], i);
  InstallCrashHandlers();
  {
    std::lock_guard lock(out_mutex_);
    ApplyModes();
  }
  watcher_ = std::thread([this] { Watch(); });
  return {};
}

void PosixTerminal::Leave() {
  if (!entered_) return;
  leaving_ = true;
  {
    std::lock_guard lock(out_mutex_);
    RestoreModes();
  }
  for (std::size_t i = 0; i < kSignalCount; ++i)
    if (handled_[i]) ::sigaction(kSignals[i], &old_actions_[i], nullptr), handled_[i] = false;
  RemoveCrashHandlers();
  g_signal_fd = -1;
  const unsigned char stop = kStopWatcher;
  (void)!::write(signal_pipe_[1], &stop, 1);
  watcher_.join();
  ClosePipe(signal_pipe_);
  ClosePipe(event_pipe_);
  entered_ = false;
  g_entered = nullptr;
}

void PosixTerminal::Watch() {
  // The signals this thread raises on itself must reach it.
  sigset_t ours;
  ::sigemptyset(&ours);
  for (int sig : kSignals) ::sigaddset(&ours, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &ours, nullptr);
  while (true) {
    unsigned char sig;
    const ssize_t n = ::read(signal_pipe_[0], &sig, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || sig == kStopWatcher) return;
    switch (sig) {
      case SIGWINCH:
        Notify(kResized);
        break;
      case SIGTSTP:
        Suspend();
        break;
      case SIGCONT: {
        // Also after a stop that did not come through SIGTSTP: the shell
        // may have set its own modes meanwhile.
        std::lock_guard lock(out_mutex_);
        if (leaving_) break;
        ApplyModes();
        Notify(kRepaint);
        break;
      }
      default:
        Terminate(sig);
    }
  }
}

void PosixTerminal::Suspend() {
  std::lock_guard lock(out_mutex_);
  if (leaving_) return;
  RestoreModes();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &dfl, &ours);
  // Sent to this thread, the default action stops the whole process before
  // raise returns (sent to the process, another thread might take it after
  // the handler is back). In an orphaned process group nobody could resume
  // the process, and the signal is dropped.
  ::raise(SIGTSTP);
  ::sigaction(SIGTSTP, &ours, nullptr);
  ApplyModes();
  Notify(kRepaint);
}

void PosixTerminal::Terminate(int sig) {
  Restore();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

Size PosixTerminal::GetSize() {
  winsize ws{};
  if (::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) return {ws.ws_col, ws.ws_row};
  if (::ioctl(in_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) return {ws.ws_col, ws.ws_row};
  return {80, 24};
}

Result<TerminalEvents> PosixTerminal::Wait(int wake_fd, std::optional<std::chrono::milliseconds> timeout) {
  TerminalEvents events;
  pollfd fds[3] = {{in_fd_, POLLIN, 0}, {event_pipe_[0], POLLIN, 0}, {wake_fd, POLLIN, 0}};
  const nfds_t count = wake_fd >= 0 ? 3 : 2;
  const int ms = timeout ? static_cast<int>(std::max<long long>(timeout->count(), 0)) : -1;
  const int n = ::poll(fds, count, ms);
  if (n < 0) {
    if (errno == EINTR) return events;
    return Fail(std::string("waiting for the terminal: ") + std::strerror(errno));
  }
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buf[4096];
    const ssize_t got = ::read(in_fd_, buf, sizeof buf);
    if (got > 0)
      events.input.assign(buf, static_cast<std::size_t>(got));
    else if (got == 0 || (errno != EINTR && errno != EAGAIN))
      events.input_closed = true;
  }
  if (fds[1].revents & POLLIN) {
    char buf[64];
    ssize_t got;
    while ((got = ::read(event_pipe_[0], buf, sizeof buf)) > 0) {
      for (ssize_t i = 0; i < got; ++i) {
        if (buf[i] == kResized) events.resized = true;
        if (buf[i] == kRepaint) events.repaint = true;
      }
    }
  }
  if (count == 3 && (fds[2].revents & POLLIN)) events.woken = true;
  return events;
}

Status PosixTerminal::Write(std::string_view bytes) {
  std::lock_guard lock(out_mutex_);
  // While suspended the terminal belongs to the shell; the next repaint
  // brings the screen back.
  if (!raw_active_) return {};
  return WriteAll(out_fd_, bytes);
}

}  // namespace

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

Result<std::unique_ptr<Terminal>> OpenTerminal() {
  if (IsTerminal(STDIN_FILENO) && IsTerminal(STDOUT_FILENO))
    return std::make_unique<PosixTerminal>(STDIN_FILENO, STDOUT_FILENO, false);
  const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Fail(std::string("no terminal: /dev/tty: ") + std::strerror(errno));
  return std::make_unique<PosixTerminal>(fd, fd, true);
}

std::unique_ptr<Terminal> TerminalOn(int in_fd, int out_fd) {
  return std::make_unique<PosixTerminal>(in_fd, out_fd, false);
}

}  // namespace tavro::term
