// Running a program that takes the terminal over while this one waits for
// it: the user's editor. As system(3) does, SIGINT and SIGQUIT are ignored
// here until it ends, so that a Ctrl-C or Ctrl-\ typed in it is for it to
// act on (an editor may well ignore it) rather than ending this program,
// which would leave the editor without its terminal and the user's text in
// a temporary file that nobody removes.
#pragma once

#include "base/error.h"

namespace tavro::proc {

// The detail of RunInForeground's error when one of the interrupts that
// were ignored here while the program ran ended it: typed at the terminal,
// it was meant for this program as well. The caller tidies up (the user's
// temporary file) and then ends as that signal ends a program
// (EndAsSignalDoes), so that whoever started it, a shell or its loop,
// learns of the interrupt as from any program that a Ctrl-C ended.
struct Interrupted : ErrorDetail {
  explicit Interrupted(int s) : signal(s) {}
  int signal;
};

// Starts `program` with `argv` (its first word included) on the caller's
// standard streams and waits for its end; the program starts with SIGINT
// and SIGQUIT as they were before. The error as SpawnError's or
// WaitForChild's; with an Interrupted when SIGINT or SIGQUIT ended the
// program and this one did not ignore that signal before.
Status RunInForeground(const char* program, char* const argv[]);

}  // namespace tavro::proc
