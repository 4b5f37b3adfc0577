#include "base/put_off_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "base/end_by_signal.h"
#include "base/ending_signals.h"

namespace tavro {

namespace {

std::atomic<bool> g_in_place{false};
// The first signal of the step in place, and that of a step over that
// nothing has ended the program by yet.
std::atomic<int> g_taken{0};
std::atomic<int> g_left{0};
// Where the handler wakes the watch of the grace.
std::atomic<int> g_wake{-1};
EndingSignalsTaken g_signals;

void OnSignal(int sig) {
  int none = 0;
  g_taken.compare_exchange_strong(none, sig);
  const int saved = errno;
  if (const int fd = g_wake.load(); fd >= 0) {
    const char byte = static_cast<char>(sig);
    (void)!::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

PutOffSignals::PutOffSignals(const Context& parent, Clock::duration grace)
    : ctx_(WithCancel(parent)) {
  bool none = false;
  if (!g_in_place.compare_exchange_strong(none, true)) return;
  in_place_ = true;
  g_taken.store(0);
  if (::pipe2(wake_, O_CLOEXEC) == 0) {
    // A handler must never wait on a full pipe.
    ::fcntl(wake_[1], F_SETFL, O_NONBLOCK);
    // The watch takes none of the signals itself: one that comes then
    // interrupts the step's own wait (for a lock), which looks again at once.
    sigset_t ending, before;
    ::sigemptyset(&ending);
    for (int sig : kEndingSignals) ::sigaddset(&ending, sig);
    ::pthread_sigmask(SIG_BLOCK, &ending, &before);
    try {
      watch_ = std::thread([this, grace] { Watch(grace); });
    } catch (const std::system_error&) {
      // Without a watch the step's calls keep their own time-outs.
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (watch_.joinable()) g_wake.store(wake_[1]);
  }
  g_signals.Take(OnSignal, SA_RESTART);
}

PutOffSignals::~PutOffSignals() {
  if (in_place_) g_signals.GiveBack();
  g_wake.store(-1);
  // Ends a grace under way, and the watch with it.
  ctx_.cancel();
  if (watch_.joinable()) {
    const char end = 0;
    (void)!::write(wake_[1], &end, 1);
    watch_.join();
  }
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
  if (!in_place_) return;
  if (const int sig = g_taken.exchange(0)) {
    int none = 0;
    g_left.compare_exchange_strong(none, sig);
  }
  g_in_place.store(false);
}

int PutOffSignals::Taken() const { return in_place_ ? g_taken.load() : 0; }

void PutOffSignals::Watch(Clock::duration grace) {
  char byte = 0;
  while (::read(wake_[0], &byte, 1) < 0 && errno == EINTR) {
  }
  if (byte != 0 && !ctx_.ctx.WaitFor(grace)) ctx_.cancel();
}

void EndIfSignalPutOff() {
  if (const int sig = TakeSignalPutOff()) EndAsSignalDoes(sig);
}

int TakeSignalPutOff() { return g_left.exchange(0); }

}  // namespace tavro
