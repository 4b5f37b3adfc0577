/*
 * Starts programs with posix_spawn and collects what they did, in two ways. RunProgram puts
 * standard input on a scratch file written from the run's input, standard output on a scratch
 * file, a given path or a pipe with no reader, and standard error on a scratch file, then waits
 * and reads the files back into an Outcome. RunningProgram instead puts LinePipe ends on the
 * child's input and output so a test can talk to it, and reaps it in Wait or kills it on
 * destruction. Both go through SpawnProgram, which builds argv and envp and resets signals to
 * their default.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tests/support/files.h"

namespace tavro::testing {

namespace {

// A list of texts as exec wants it: pointers to them, then null.
struct Argv {
  // The pointers point into these strings' buffers, so text must not change after construction.
  std::vector<std::string> text;
  std::vector<char*> pointers;
  explicit Argv(std::vector<std::string> words) : text(std::move(words)) {
    for (auto& t : text) pointers.push_back(t.data());
    pointers.push_back(nullptr);
  }
};

// Each pair becomes one "KEY=value" word, in the map's key order: {"HOME": "/h"} gives "HOME=/h".
Argv Environment(const std::map<std::string, std::string>& env) {
  std::vector<std::string> words;
  for (const auto& [k, v] : env) words.push_back(k + "=" + v);
  return Argv(std::move(words));
}

}  // namespace

pid_t SpawnProgram(const ProgramRun& run, posix_spawn_file_actions_t& actions) {
  std::vector<std::string> words = run.args;
  words.insert(words.begin(), run.program);
  Argv argv(std::move(words));
  Argv envp = Environment(run.env);
  const std::string cwd = run.cwd.string();
  // An empty cwd adds no chdir action, so the child starts in the test's own directory.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  // The test program ignores SIGPIPE (the fake service's server has it
  // ignored); a program started from a shell has it at its default.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  for (int sig : run.default_signals) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // The default set only takes effect with this flag set.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, run.program.c_str(), &actions, &attributes,
                                  argv.pointers.data(), envp.pointers.data());
  posix_spawnattr_destroy(&attributes);
  // The actions are destroyed here on every path, so a caller must not destroy them again.
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn reports failure by its return value, not through errno.
  if (spawned == 0) return pid;
  ADD_FAILURE() << "cannot start " << run.program;
  return -1;
}

std::string ShellAssignments(const std::map<std::string, std::string>& env) {
  std::string words;
  for (const auto& [k, v] : env) {
    words += (words.empty() ? "" : " ") + k + "='";
    // Each value sits in single quotes and an embedded quote becomes '\'' (close, escaped quote,
    // reopen): "it's" gives 'it'\''s'.
    for (char c : v) words += c == '\'' ? "'\\''" : std::string(1, c);
    words += "'";
  }
  return words;
}

Outcome RunProgram(const ProgramRun& run) {
  const std::string in = (run.scratch / "stdin").string(),
                    out = run.output_file.empty() ? (run.scratch / "stdout").string()
                                                  : run.output_file.string(),
                    err = (run.scratch / "stderr").string();
  WriteFile(in, run.input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  int pipe_fds[2] = {-1, -1};
  if (run.output_reader_gone) {
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipe";
      return {};
    }
    // The read end is closed before the start, so the child's first write to standard output meets
    // a pipe with no reader.
    close(pipe_fds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Outcome o;
  const pid_t pid = SpawnProgram(run, actions);
  // Only the child keeps the write end; O_CLOEXEC keeps the pipe's own descriptors out of the
  // child, while the dup2 copy on 1 stays.
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);
  if (pid < 0) return o;
  int status = 0;
  waitpid(pid, &status, 0);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  // Output is read back only when it went to the scratch file.
  if (run.output_file.empty() && !run.output_reader_gone) o.out = ReadFile(out);
  o.err = ReadFile(err);
  return o;
}

RunningProgram::RunningProgram(const ProgramRun& run) : err_(run.scratch / "stderr") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child gets the ends it uses; the parent then closes them, so that end of input and end of
  // output reach each side.
  posix_spawn_file_actions_adddup2(&actions, in_.ReadEnd(), 0);
  posix_spawn_file_actions_adddup2(&actions, out_.WriteEnd(), 1);
  posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_ = SpawnProgram(run, actions);
  in_.CloseRead();
  out_.CloseWrite();
}

RunningProgram::~RunningProgram() {
  // A set status_ means Wait already reaped the child; killing and waiting otherwise leaves no
  // zombie.
  if (pid_ < 0 || status_) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

std::optional<int> RunningProgram::Wait(std::chrono::milliseconds patience) {
  if (status_ || pid_ < 0) return status_;
  const auto until = std::chrono::steady_clock::now() + patience;
  // Polls every 2 ms without blocking; the do-while checks at least once even with zero patience,
  // and status_ keeps the result for later calls.
  do {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      ended_by_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      return status_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < until);
  return std::nullopt;
}

std::string RunningProgram::Err() const { return ReadFile(err_.string()); }

}  // namespace tavro::testing
