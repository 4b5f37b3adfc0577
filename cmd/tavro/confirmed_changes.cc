/*
 * Blocks SIGPIPE on the calling thread while the object lives, and puts the earlier signal mask
 * back when it is destroyed.
 */
#include "cmd/tavro/confirmed_changes.h"

#include <pthread.h>

namespace tavro::cmd {

ConfirmedChanges::ConfirmedChanges(io::Writer& out) : out_(out) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  // The earlier mask is saved in before_ so that the destructor can restore exactly that mask.
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before_);
}

ConfirmedChanges::~ConfirmedChanges() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

void ConfirmedChanges::Report(std::string_view line) {
  out_ << line << '\n';
  out_.flush();
}

}  // namespace tavro::cmd
