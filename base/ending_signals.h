// The signals that end a program at the word of a user or of the system:
// SIGINT (Ctrl-C), SIGTERM, SIGHUP (the terminal gone) and SIGQUIT (Ctrl-\).
// A step that a signal must not cut in two takes them over while it runs,
// but only those at their default action: a program that handles or
// ignores one itself keeps doing so.
#pragma once

#include <csignal>
#include <cstddef>
#include <iterator>

namespace tavro {

inline constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The ending signals that one handler has taken over from their default.
class EndingSignalsTaken {
 public:
  // Puts `handler` with `flags` (SA_RESTART and the like) in place of the
  // default action of each ending signal that has it.
  void Take(void (*handler)(int), int flags);
  // Puts the default back for each signal taken whose handler is still
  // this one: one that the program has put in place since stays.
  void GiveBack();

 private:
  void (*handler_)(int) = nullptr;
  bool taken_[std::size(kEndingSignals)] = {};
};

}  // namespace tavro
