// Starting other programs: git for branches, the user's editor for texts.
// Programs are started from an argument vector, never through a shell, so
// no word of an item's title or a setting can become a command.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "api/error.h"

namespace tavro::proc {

// Why `program` could not be started; `code` is posix_spawn's error number.
Error SpawnError(const std::string& program, int code);

// Waits for the child `pid`; an error when it was killed by a signal or
// ended with a status other than 0.
Status WaitForChild(pid_t pid);

// `words` as the argument vector of a new program (the first word names it).
std::vector<char*> ArgVector(std::vector<std::string>& words);

}  // namespace tavro::proc
