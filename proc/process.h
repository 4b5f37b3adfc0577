// Starting other programs: git for branches, the user's editor for texts,
// the coding agents of the agent runner. Programs are started from an
// argument vector, never through a shell, so no word of an item's title or a
// setting can become a command.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "base/error.h"

namespace tavro::proc {

// Why `program` could not be started; `code` is the error number of the
// search or of the exec.
Error SpawnError(const std::string& program, int code);

// The detail of WaitForChild's error for a child that a signal ended.
struct EndedBySignal : ErrorDetail {
  explicit EndedBySignal(int s) : signal(s) {}
  int signal;
};

// Waits for the child `pid`; an error when it was killed by a signal (with
// an EndedBySignal) or ended with a status other than 0.
Status WaitForChild(pid_t pid);

// `words` as the argument vector of a new program (the first word names it).
std::vector<char*> ArgVector(std::vector<std::string>& words);

// The file that `program` names: itself when it holds a "/", else the
// first executable file of that name in a folder of PATH (an empty entry is
// the current folder; an unset PATH is "/bin:/usr/bin"), as execvp finds it.
Result<std::string> LookPath(const std::string& program);

}  // namespace tavro::proc
