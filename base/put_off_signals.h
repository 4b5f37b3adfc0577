// Putting off the signals that end a program while a step must not be cut
// in two: a sign-in whose token the service has issued, until the token and
// the configuration that names it are both kept or both as they were. The
// ending signals (base/ending_signals.h) that come meanwhile are noted, not
// acted on; the step looks at Taken() where it can still turn back, and the
// program ends as the signal would have once it has said what was done
// (EndIfSignalPutOff). A signal that must wait on a step cannot make the
// step hurry, so the step's calls take Ctx(), which ends a short grace after
// the first signal: a service that hangs holds off Ctrl-C no longer.
#pragma once

#include <thread>

#include "base/context.h"

namespace tavro {

class PutOffSignals {
 public:
  // Puts off the ending signals that are at their default action. One at a
  // time: while another is in place, this one puts off nothing.
  PutOffSignals(const Context& parent, Clock::duration grace);
  // Gives the signals back their default action; the first that came stays
  // noted for EndIfSignalPutOff.
  ~PutOffSignals();
  PutOffSignals(const PutOffSignals&) = delete;
  PutOffSignals& operator=(const PutOffSignals&) = delete;

  // The first signal that came, or 0.
  int Taken() const;
  // The parent, ended `grace` after the first signal that came.
  const Context& Ctx() const { return ctx_.ctx; }

 private:
  void Watch(Clock::duration grace);

  bool in_place_ = false;
  Cancelable ctx_;
  int wake_[2] = {-1, -1};  // the handler writes a signal here, the end a 0
  std::thread watch_;
};

// When a signal was put off and nothing has ended the program by it yet,
// ends it as that signal would have (base/end_by_signal.h); else returns.
// What the program has to say must be written out first.
void EndIfSignalPutOff();

// The signal that EndIfSignalPutOff would end the program by, taken back
// so that it no longer will: 0 when there is none.
int TakeSignalPutOff();

}  // namespace tavro
