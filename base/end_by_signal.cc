/*
 * Ends the program the way a signal at its default action would.
 */
#include "base/end_by_signal.h"

#include <pthread.h>

#include <csignal>
#include <cstdlib>

namespace tavro {

void EndAsSignalDoes(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // Raised while blocked, the signal would only wait pending.
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(signal);
  std::_Exit(128 + signal);
}

}  // namespace tavro
