// Files that a signal must not leave behind: a file's new content written
// beside it until the rename that puts it in the file's place, and the
// probe that tries whether a folder takes files. While such a file exists,
// SIGINT, SIGTERM, SIGHUP and SIGQUIT (Ctrl-\), where they would end the
// process as by default, remove it first and then end the process as
// before; a program that handles or ignores them itself keeps doing so.
//
// The files are kept in a fixed table that the signal handler reads
// without locks or allocation. A signal that comes while a file is being
// made or taken out of the table waits for that step, so that a file is
// never left made but unknown to the handler.
#pragma once

#include <string>

namespace tavro::config {

// mkostemp(`pattern`, O_CLOEXEC) with the file made removed on a signal:
// the descriptor, or -1 with errno set.
int CreateRemovedOnSignal(std::string& pattern);

// rename(`from`, `to`) of a file made by CreateRemovedOnSignal, which is
// then no longer removed on a signal: rename's result, errno kept. A file
// that could not be renamed is still removed on a signal.
int RenameRemovedOnSignal(const std::string& from, const std::string& to);

// Removes a file made by CreateRemovedOnSignal, and its entry.
void UnlinkRemovedOnSignal(const std::string& path);

}  // namespace tavro::config
