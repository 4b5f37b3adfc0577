#include "agent/interrupt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace tavro::agent {

namespace {

// The terminal's hang-up too: a runner whose window closed or whose
// connection dropped must still report its run.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr char kInterrupt = 'i';
constexpr char kStop = 's';

std::atomic<int> g_pipe{-1};
std::atomic<int> g_count{0};

void OnInterrupt(int sig) {
  if (sig == SIGHUP) {
    // A hang-up often comes twice, from the shell and from the terminal,
    // and is no one's hurry: it never ends the program by itself.
    int none = 0;
    if (!g_count.compare_exchange_strong(none, 1)) return;
  } else if (g_count.fetch_add(1) > 0) {
    ::_exit(kInterruptedStatus);
  }
  const int saved = errno;
  const char c = kInterrupt;
  [[maybe_unused]] auto n = ::write(g_pipe.load(), &c, 1);
  errno = saved;
}

}  // namespace

InterruptScope::InterruptScope(const Context& parent) : scope_(WithCancel(parent)) {
  if (::pipe2(pipe_, O_CLOEXEC) != 0) return;
  g_count = 0;
  g_pipe = pipe_[1];
  watcher_ = std::thread([this] { Watch(); });
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction old {};
    ::sigaction(kSignals[i], nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    act.sa_handler = OnInterrupt;
    ::sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    ::sigaction(kSignals[i], &act, &old_[i]);
    installed_[i] = true;
  }
}

InterruptScope::~InterruptScope() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    if (installed_[i]) ::sigaction(kSignals[i], &old_[i], nullptr);
  if (watcher_.joinable()) {
    const char c = kStop;
    while (::write(pipe_[1], &c, 1) < 0 && errno == EINTR) {
    }
    watcher_.join();
  }
  g_pipe = -1;
  for (int fd : pipe_)
    if (fd >= 0) ::close(fd);
  scope_.cancel();
}

void InterruptScope::Watch() {
  char c = 0;
  while (true) {
    const ssize_t n = ::read(pipe_[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == kStop) return;
    interrupted_ = true;
    scope_.cancel();
  }
}

}  // namespace tavro::agent
