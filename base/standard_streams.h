// The standard streams made sure of at a program's start. A program started
// with descriptor 0, 1 or 2 closed would hand that number to the first file
// or socket it opens (libcurl's wake-up socket pair, a connection), and then
// write its output into it, read its input from it, or give it to the
// programs it starts as one of their streams. Well-kept programs open
// /dev/null in the gap first.
#pragma once

#include "base/error.h"

namespace tavro::io {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. The
// error when /dev/null cannot be opened in the place of one; the program
// should then not go on, since its streams are not what they seem.
Status OpenMissingStandardStreams();

}  // namespace tavro::io
