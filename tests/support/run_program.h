// Runs a built program the way a user's shell would, for end-to-end tests:
// its own environment, standard input from a text, and both output streams
// captured.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tavro::testing {

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // exit status; -1 when it did not exit normally
};

struct ProgramRun {
  std::string program;                     // path of the program
  std::vector<std::string> args;           // without the program itself
  std::map<std::string, std::string> env;  // the whole environment
  std::string input;                       // standard input
  std::filesystem::path cwd;               // empty: the test's own
  std::filesystem::path scratch;           // folder for the captured streams
  // Where standard output goes instead of being captured (e.g. /dev/full).
  std::filesystem::path output_file;
};

Outcome RunProgram(const ProgramRun& run);

}  // namespace tavro::testing
