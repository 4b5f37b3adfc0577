// Starting a program that the caller does not talk with (the browser opener,
// the user's editor) through posix_spawnp. The new program gets the caller's
// standard streams, or /dev/null for them, and no other descriptor: the
// libraries of this program, libcurl first of all, open descriptors that
// are not close-on-exec (its connections, its wake-up socket pair), and a
// program started from here, such as a browser that outlives us, must not
// keep them.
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
// the new program. The new program starts as from a shell: no signal
// blocked, and SIGPIPE, which this program ignores for its sockets, and the
// signals of `reset` at their default actions (a signal that whoever started
// us ignored, and we left alone, stays ignored). 0 and the child in `pid`,
// or posix_spawnp's error number.
int Spawn(pid_t& pid, const char* program, char* const argv[], Streams streams,
          const sigset_t* reset = nullptr);

}  // namespace tavro::proc
