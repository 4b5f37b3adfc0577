// Starting a program that the caller does not talk with through posix_spawnp:
// the browser opener, and the user's editor through RunInForeground
// (proc/foreground.h). The new program starts as a shell's child would. It
// gets the caller's standard streams, or /dev/null for them, and no other
// descriptor: the libraries of this program, libcurl first of all, open
// descriptors that are not close-on-exec (its connections, its wake-up
// socket pair), and a program started from here, such as a browser that
// outlives us, must not keep them. No signal is blocked in it, and the
// signals that this program ignores for itself are at their defaults there:
// SIGPIPE, ignored so that a write to a closed pipe or socket fails, and
// the interrupts, ignored while the editor runs, so that a pipeline in an
// editor's shell command ends on a closed pipe and the editor decides what
// a Ctrl-C means.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace tavro::proc {

enum class Streams {
  kInherited,  // the caller's standard input, output and error
  kNull,       // all three on /dev/null
};

// posix_spawnp of `program` with `argv` (its first word included) and the
// program's environment, every descriptor above standard error closed in
// the new program. No signal is blocked there, and SIGPIPE and the signals
// of `reset`, the ones the caller ignores for itself alone, are at their
// default actions; any other signal that whoever started this program
// ignored stays ignored, as a shell leaves it. 0 and the child in `pid`, or
// posix_spawnp's error number.
int Spawn(pid_t& pid, const char* program, char* const argv[], Streams streams,
          const sigset_t* reset = nullptr);

}  // namespace tavro::proc
