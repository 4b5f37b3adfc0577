// What a stub program started by the programs under test holds open: the
// shell lines that write the numbers of its descriptors into a file, for
// tests that a child inherits nothing but its standard streams.
#pragma once

#include <string>

namespace tavro::testing {

// Shell lines for a stub that write its open descriptors, one number a line
// in ls's order, into `file`, which appears whole. A listing of the stub's
// own shell would show the script it reads and the folder that the listing
// reads, so ls runs below an inner shell and reads that shell's
// descriptors: the inner shell holds exactly what the stub inherited (the
// script is close-on-exec), opens nothing of its own, and the ":" keeps it
// from becoming ls itself.
inline std::string ListDescriptors(const std::string& file) {
  return "/bin/sh -c '/bin/ls /proc/$$/fd; :' > '" + file + ".part' && /bin/mv '" + file +
         ".part' '" + file + "'\n";
}

// What ListDescriptors writes for a child that has its standard streams alone.
inline constexpr const char* kStandardStreamsOnly = "0\n1\n2\n";

}  // namespace tavro::testing
