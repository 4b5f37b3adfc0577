// Ctrl-C, SIGTERM and a hang-up while the runner works. The first interrupt
// ends the context that the runner works under: the coding agent is ended
// and the run's finish still goes out, so the run is not left claimed on
// the service. A second Ctrl-C or SIGTERM ends the program at once with
// status 130.
#pragma once

#include <atomic>
#include <csignal>
#include <thread>

#include "base/context.h"

namespace tavro::agent {

// The status of a program ended by an interrupt.
inline constexpr int kInterruptedStatus = 130;

// Handles SIGINT, SIGTERM and SIGHUP for as long as it lives; one scope at
// a time. A signal that the program was started to ignore stays ignored.
class InterruptScope {
 public:
  explicit InterruptScope(const Context& parent);
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;
  // Puts the former handlers back.
  ~InterruptScope();

  // Ends at the first interrupt.
  const Context& ctx() const { return scope_.ctx; }
  bool Interrupted() const { return interrupted_.load(); }

 private:
  void Watch();

  Cancelable scope_;
  int pipe_[2] = {-1, -1};
  struct sigaction old_[3] = {};
  bool installed_[3] = {};
  std::atomic<bool> interrupted_{false};
  std::thread watcher_;
};

}  // namespace tavro::agent
