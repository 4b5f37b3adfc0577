// Running a program that takes the terminal over while this one waits for
// it: the user's editor. As system(3) does, SIGINT and SIGQUIT are ignored
// here until it ends, so that a Ctrl-C or Ctrl-\ typed in it is for it to
// act on (an editor may well ignore it) rather than ending this program,
// which would leave the editor without its terminal and the user's text in
// a temporary file that nobody removes.
#pragma once

#include "base/error.h"

namespace tavro::proc {

// Starts `program` with `argv` (its first word included) on the caller's
// standard streams and waits for its end; the program starts with SIGINT
// and SIGQUIT as they were before. The error as SpawnError's or
// WaitForChild's.
Status RunInForeground(const char* program, char* const argv[]);

}  // namespace tavro::proc
