// What a stub program started by the code under test inherited of signals:
// the shell line that writes the ignored and blocked sets from
// /proc/self/status into a file, and the reading of that file, for tests
// that a child starts with the defaults of a shell's child. Also the
// handlers of the test's own process, for tests of code that takes the
// ending signals over for a while.
#pragma once

#include <signal.h>

#include <csignal>
#include <cstdint>
#include <sstream>
#include <string>

#include "base/ending_signals.h"

namespace tavro::testing {

// A shell line that writes the "SigIgn:" and "SigBlk:" lines of the process
// that runs it (grep, which holds what the stub holds) into `file`, which
// appears whole.
inline std::string ReportSignals(const std::string& file) {
  return "grep -E '^Sig(Ign|Blk):' /proc/self/status > '" + file + ".part' && mv '" + file +
         ".part' '" + file + "'\n";
}

struct Signals {
  std::uint64_t ignored = 0;
  std::uint64_t blocked = 0;
  bool Ignores(int sig) const { return (ignored >> (sig - 1)) & 1; }
};

// The sets that ReportSignals wrote.
inline Signals ReadSignals(const std::string& report) {
  Signals s;
  std::istringstream lines(report);
  for (std::string name, hex; lines >> name >> hex;) {
    const std::uint64_t set = std::stoull(hex, nullptr, 16);
    if (name == "SigIgn:") s.ignored = set;
    if (name == "SigBlk:") s.blocked = set;
  }
  return s;
}

// The handler of `sig` in this process now.
inline void (*HandlerOf(int sig))(int) {
  struct sigaction now {};
  ::sigaction(sig, nullptr, &now);
  return now.sa_handler;
}

// Puts the ending signals at their default action, which a suite run as a
// background job does not inherit for SIGINT.
inline void DefaultEndingSignals() {
  for (int sig : kEndingSignals) std::signal(sig, SIG_DFL);
}

}  // namespace tavro::testing
