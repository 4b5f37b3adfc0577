/*
 * Installs one handler for the ending signals still at their default and records which; GiveBack
 * restores the default only where that handler remains.
 */
#include "base/ending_signals.h"

#include <signal.h>

namespace tavro {

void EndingSignalsTaken::Take(void (*handler)(int), int flags) {
  handler_ = handler;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    struct sigaction old {};
    if (::sigaction(kEndingSignals[i], nullptr, &old) != 0) continue;
    // A handler set with SA_SIGINFO or any non-default disposition, ignoring included, is left
    // alone.
    if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
    struct sigaction act {};
    act.sa_handler = handler;
    ::sigemptyset(&act.sa_mask);
    act.sa_flags = flags;
    taken_[i] = ::sigaction(kEndingSignals[i], &act, nullptr) == 0;
  }
}

void EndingSignalsTaken::GiveBack() {
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (!taken_[i]) continue;
    // Cleared first, so a second GiveBack does nothing for this signal.
    taken_[i] = false;
    struct sigaction now {};
    if (::sigaction(kEndingSignals[i], nullptr, &now) != 0 || now.sa_handler != handler_) continue;
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    ::sigaction(kEndingSignals[i], &dfl, nullptr);
  }
}

}  // namespace tavro
