// A program on a pseudo-terminal of its own, as the foreground program of a
// terminal session: what it writes is read back byte for byte as the
// terminal received it, and what is typed there (Ctrl-C) reaches it as a
// user's keys would. For the tests of what a program does on a terminal
// that need the bytes themselves rather than the screen tmux draws.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::testing {

class TerminalRun {
 public:
  // Starts `program` with `args` (without the program itself) and exactly
  // the environment `env`.
  TerminalRun(const std::string& program, std::vector<std::string> args,
              const std::map<std::string, std::string>& env);
  // Kills the program when it has not been waited for.
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // The terminal goes away, as when its window closes or the connection
  // to it drops: the program receives SIGHUP.
  void HangUp();

  void Type(std::string_view keys);

  // Everything shown so far, reading until nothing more is waiting, or
  // until the program has closed the terminal when `to_end` (bounded, so
  // that a program that does not end fails the test instead of hanging it).
  std::string Screen(bool to_end = false);

  // The program's exit status; -1 when a signal ended it.
  int Wait();

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool waited_ = false;
  std::string seen_;
};

}  // namespace tavro::testing
