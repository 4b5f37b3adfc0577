// The standard streams made sure of at a program's start. A program started
// with descriptor 0, 1 or 2 closed would hand that number to the first file
// or socket it opens (libcurl's wake-up socket pair, a connection), and then
// write its output into it, read its input from it, or give it to the
// programs it starts as one of their streams. Well-kept programs open
// /dev/null in the gap first.
//
// It is opened for reading only, on all three: a closed input reads as
// empty, and output to a closed stream fails as it would have on the closed
// descriptor (EBADF). A command whose output went nowhere (`tavro new X
// >&-`, the new item's code with it) then ends with the write error instead
// of passing for a success.
#pragma once

#include "base/error.h"

namespace tavro::io {

// Opens /dev/null for reading on each of descriptors 0, 1 and 2 that is
// closed. The error when /dev/null cannot be opened in the place of one; the
// program should then not go on, since its streams are not what they seem.
Status OpenMissingStandardStreams();

}  // namespace tavro::io
