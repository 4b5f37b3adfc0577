// Runs a built program the way a user's shell would, for end-to-end tests:
// its own environment, standard input from a text, and both output streams
// captured.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/line_pipe.h"

namespace tavro::testing {

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // exit status; -1 when it did not exit normally
  int signal = 0;   // the signal that ended it, if one did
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
  // Standard output is a pipe whose reader has gone before the start, as
  // `head` leaves it once it has its lines.
  bool output_reader_gone = false;
  // Signals besides SIGPIPE that start at their default, whatever the test
  // program inherited (a background job's SIGINT is ignored).
  std::vector<int> default_signals;
};

Outcome RunProgram(const ProgramRun& run);

// Starts `run` in its folder with `actions`, which it destroys, for its
// streams, and leaves it running: for a test that sets the streams up its
// own way. Only the program, its arguments, environment and folder are
// used. Its pid, or -1 and a failed test when it cannot be started.
pid_t SpawnProgram(const ProgramRun& run, posix_spawn_file_actions_t& actions);

// `env` as the words of a shell line that set it, `NAME='value'` each and a
// blank between them, for a line given to `env -i`, `export` or before a
// command.
std::string ShellAssignments(const std::map<std::string, std::string>& env);

// A program that a test talks to while it runs: pipes on its standard input
// and output, its standard error in a file in `scratch`; `run.input` is not
// used.
class RunningProgram {
 public:
  explicit RunningProgram(const ProgramRun& run);
  // Kills the program when it still runs.
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool WriteLine(std::string_view line) { return in_.WriteLine(line); }
  std::optional<std::string> ReadLine(std::chrono::milliseconds patience = LinePipe::kPatience) {
    return out_.ReadLine(patience);
  }
  void CloseInput() { in_.CloseWrite(); }
  // The exit status once the program has ended (-1 after a signal), or
  // nothing when it is still running after `patience`.
  std::optional<int> Wait(std::chrono::milliseconds patience = LinePipe::kPatience);
  // The signal that ended the program, once Wait has seen it end; else 0.
  int EndedBy() const { return ended_by_; }
  // Sends the program `sig` while it runs.
  bool Signal(int sig) const { return pid_ > 0 && !status_ && ::kill(pid_, sig) == 0; }
  std::string Err() const;

 private:
  LinePipe in_, out_;
  std::filesystem::path err_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  int ended_by_ = 0;
};

}  // namespace tavro::testing
