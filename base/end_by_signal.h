// Ending this program as a signal at its default action ends a program, for
// an end that its caller must be able to tell from a failure: a reader
// that has gone (SIGPIPE), an interrupt typed while another program had
// the terminal (SIGINT), a signal taken once what it must not leave behind
// is gone. A shell then sees the signal, not a status. It does only what a
// signal handler may, so a handler can end with it too.
#pragma once

namespace tavro {

// Puts `signal` back at its default action, unblocks it and raises it; when
// that does not end the program (a signal whose default is to go on), it
// exits with 128 and the signal's number, the status a shell shows.
[[noreturn]] void EndAsSignalDoes(int signal);

}  // namespace tavro
