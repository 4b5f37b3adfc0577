// Programs started without pipes (the browser opener, the user's editor)
// start with the signals of a shell's child, whatever this program ignores
// or blocks for itself; the editor, run in the foreground, decides alone
// what an interrupt typed while it runs means.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "proc/foreground.h"
#include "proc/process.h"
#include "proc/spawn.h"
#include "tests/support/files.h"
#include "tests/support/program_home.h"
#include "tests/support/signals.h"

namespace tavro::proc {
namespace {

using testing::ReadFile;
using testing::ReadSignals;
using testing::ReportSignals;
using testing::Signals;

// A folder of its own for a test's reports, removed after it.
class SpawnSignals : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing::MakeHome("proc-spawn"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Report() const { return (dir_ / "signals").string(); }

  std::filesystem::path dir_;
};

// Sets `sig`'s action for the scope's life.
class Disposition {
 public:
  Disposition(int sig, void (*handler)(int)) : sig_(sig) {
    struct sigaction act {};
    act.sa_handler = handler;
    sigemptyset(&act.sa_mask);
    sigaction(sig_, &act, &old_);
  }
  ~Disposition() { sigaction(sig_, &old_, nullptr); }
  Disposition(const Disposition&) = delete;
  Disposition& operator=(const Disposition&) = delete;

 private:
  int sig_;
  struct sigaction old_ {};
};

void Noted(int) {}

// The action of `sig` now.
void (*ActionOf(int sig))(int) {
  struct sigaction act {};
  sigaction(sig, nullptr, &act);
  return act.sa_handler;
}

// Spawn of `argv` with this process's standard output in `file` meanwhile.
int SpawnWithOutputIn(const std::string& file, pid_t& pid, const std::vector<char*>& argv,
                      const sigset_t* reset) {
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int into = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  dup2(into, STDOUT_FILENO);
  close(into);
  const int spawned = Spawn(pid, argv[0], argv.data(), Streams::kInherited, reset);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  return spawned;
}

TEST_F(SpawnSignals, TheProgramStartsAsAShellsChild) {
  // As the HTTP layer leaves the process, and more.
  const Disposition pipe(SIGPIPE, SIG_IGN);
  const Disposition hang_up(SIGHUP, SIG_IGN);  // as nohup leaves it: not ours
  const Disposition user(SIGUSR2, SIG_IGN);
  sigset_t blocked, before;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  sigset_t reset;
  sigemptyset(&reset);
  sigaddset(&reset, SIGUSR2);

  // grep itself, since a shell clears its signal mask when it starts.
  std::vector<std::string> words = {"grep", "-E", "^Sig(Ign|Blk):", "/proc/self/status"};
  const std::vector<char*> argv = ArgVector(words);
  pid_t pid = 0;
  const int spawned = SpawnWithOutputIn(Report(), pid, argv, &reset);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ASSERT_EQ(spawned, 0);
  ASSERT_TRUE(WaitForChild(pid));

  const Signals child = ReadSignals(ReadFile(Report()));
  EXPECT_FALSE(child.Ignores(SIGPIPE));
  EXPECT_FALSE(child.Ignores(SIGUSR2));
  EXPECT_TRUE(child.Ignores(SIGHUP));
  EXPECT_EQ(child.blocked, 0u);
}

// The editor sends the interrupts of the terminal to this process, as a
// Ctrl-C and a Ctrl-\ reach everything in the foreground, and then ends
// well: this process is still there to read what it saved, and its own
// actions are back afterwards.
TEST_F(SpawnSignals, TheForegroundProgramAloneMeetsTheInterrupts) {
  const Disposition interrupt(SIGINT, Noted);
  const Disposition quit(SIGQUIT, SIG_DFL);
  const std::string script = "kill -INT $PPID; kill -QUIT $PPID\n" + ReportSignals(Report());
  std::vector<std::string> words = {"sh", "-c", script};
  const std::vector<char*> argv = ArgVector(words);
  ASSERT_TRUE(RunInForeground("sh", argv.data()));

  const Signals child = ReadSignals(ReadFile(Report()));
  EXPECT_FALSE(child.Ignores(SIGINT));
  EXPECT_FALSE(child.Ignores(SIGQUIT));
  EXPECT_EQ(ActionOf(SIGINT), &Noted);
  EXPECT_EQ(ActionOf(SIGQUIT), SIG_DFL);
}

// What was ignored before the program ran stays so in it.
TEST_F(SpawnSignals, AnInterruptIgnoredBeforeStaysIgnored) {
  const Disposition interrupt(SIGINT, SIG_IGN);
  std::vector<std::string> words = {"sh", "-c", ReportSignals(Report())};
  const std::vector<char*> argv = ArgVector(words);
  ASSERT_TRUE(RunInForeground("sh", argv.data()));
  const Signals child = ReadSignals(ReadFile(Report()));
  EXPECT_TRUE(child.Ignores(SIGINT));
  EXPECT_FALSE(child.Ignores(SIGQUIT));
  EXPECT_EQ(ActionOf(SIGINT), SIG_IGN);
}

TEST_F(SpawnSignals, AForegroundProgramThatFailsSaysWhy) {
  const Disposition interrupt(SIGINT, Noted);
  std::vector<std::string> words = {"sh", "-c", "exit 3"};
  std::vector<char*> argv = ArgVector(words);
  Status st = RunInForeground("sh", argv.data());
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "exit status 3");
  words = {"no-such-program-here"};
  argv = ArgVector(words);
  st = RunInForeground("no-such-program-here", argv.data());
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "exec: \"no-such-program-here\": executable file not found in $PATH");
  EXPECT_EQ(ActionOf(SIGINT), &Noted);
}

// An interrupt that ended the program in the foreground was typed for this
// one too, unless this one ignored it before; any other signal is the
// program's own end.
TEST_F(SpawnSignals, AForegroundProgramEndedByAnInterruptSaysSo) {
  const struct {
    const char* script;
    void (*before)(int);
    int interrupted;  // 0: no Interrupted detail
    const char* text;
  } cases[] = {
      {"kill -INT $$", SIG_DFL, SIGINT, "signal: Interrupt"},
      {"kill -QUIT $$", Noted, SIGQUIT, "signal: Quit"},
      {"kill -TERM $$", SIG_DFL, 0, "signal: Terminated"},
      {"trap '' INT; kill -INT $$; kill -KILL $$", SIG_DFL, 0, "signal: Killed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const Disposition interrupt(SIGINT, c.before);
    const Disposition quit(SIGQUIT, c.before);
    std::vector<std::string> words = {"sh", "-c", c.script};
    const std::vector<char*> argv = ArgVector(words);
    Status st = RunInForeground("sh", argv.data());
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(), c.text);
    const auto* interrupted = st.error().As<Interrupted>();
    EXPECT_EQ(interrupted ? interrupted->signal : 0, c.interrupted);
  }
  // Ignored before: the program could only have met it from elsewhere.
  const Disposition ignored(SIGINT, SIG_IGN);
  std::vector<std::string> words = {"env", "--default-signal=INT", "sh", "-c", "kill -INT $$"};
  const std::vector<char*> argv = ArgVector(words);
  Status st = RunInForeground("env", argv.data());
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "signal: Interrupt");
  EXPECT_EQ(st.error().As<Interrupted>(), nullptr);
}

}  // namespace
}  // namespace tavro::proc
