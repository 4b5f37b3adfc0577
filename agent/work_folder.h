// The coding agent's working folder, checked before the runner claims
// anything: every run of a runner whose folder cannot be entered would be
// claimed and failed at once, one after another, until the queue is empty.
#pragma once

#include <string>

#include "base/error.h"

namespace tavro::agent {

// Success when `dir` is a folder that this process can enter; an empty
// `dir` is the current folder, as the coding agent takes it. The error's
// text is the cause alone ("No such file or directory", "Not a directory",
// "Permission denied"), for the caller to put beside the path.
Status CheckWorkFolder(const std::string& dir);

}  // namespace tavro::agent
