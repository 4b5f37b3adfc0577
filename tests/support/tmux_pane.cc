/*
 * Runs a command in a real terminal for tests: each pane gets its own tmux server socket and its
 * own working folder. Run writes a shell script into the folder and starts it in a detached
 * session; every tmux call goes through Tmux and Shell. Waits poll the captured screen or files in
 * the folder. The destructor kills the server, then removes the socket and the folder.
 */
#include "tests/support/tmux_pane.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/files.h"

namespace tavro::testing {

namespace {

constexpr std::chrono::milliseconds kPoll{30};
constexpr const char* kSession = "pane";

// Polls `done` until it holds or `timeout` has passed.
template <class F>
bool Poll(std::chrono::milliseconds timeout, F done) {
  // A zero timeout never calls `done` and returns false.
  for (auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(kPoll);
  }
  return false;
}

// Tells apart the panes of one process, which may share a name and a test.
std::string PaneNumber() {
  static std::atomic<int> panes{0};
  // Process id plus a per-process count, e.g. "4321-1", then "4321-2".
  return std::to_string(getpid()) + "-" + std::to_string(++panes);
}

}  // namespace

// Returns empty when popen fails; the command's exit status is dropped, and its stderr is kept
// only if the command redirects it.
std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

bool TmuxPane::Available() { return !Shell("command -v tmux").empty(); }

TmuxPane::TmuxPane(const std::string& parent, const std::string& name)
    : TmuxPane(parent, name, PaneNumber()) {}

// Must be constructed while a test runs, since the test's name ends the folder name, e.g.
// parent/name.4321-1.TestName.
TmuxPane::TmuxPane(const std::string& parent, const std::string& name, const std::string& number)
    : dir_(parent + "/" + name + "." + number + "." +
           ::testing::UnitTest::GetInstance()->current_test_info()->name()),
      // A socket of each pane's own, so that no two panes, of this test or
      // of others running at once, ever share a server; short enough for a
      // socket address wherever the build lives, and removed afterwards
      // with the server.
      socket_(std::filesystem::temp_directory_path().string() + "/tavro-tmux-" + name + "-" + number) {
  std::error_code ec;
  // Clears leftovers from an earlier run so the folder starts empty; errors are ignored through
  // `ec`.
  std::filesystem::remove_all(dir_, ec);
  std::filesystem::create_directories(dir_, ec);
}

TmuxPane::~TmuxPane() {
  // Kills the server first, so the socket is no longer in use when it is removed.
  Tmux("kill-server");
  std::error_code ec;
  std::filesystem::remove(socket_, ec);
  std::filesystem::remove_all(dir_, ec);
}

void TmuxPane::Run(const std::vector<std::string>& setup, const std::string& command) {
  // The pane stays open after the program so that its last screen can be seen.
  std::ofstream script(dir_ + "/run.sh");
  script << "cd '" << dir_ << "'\n";
  for (const std::string& line : setup) script << line << "\n";
  // The status goes to status.tmp and is then moved, so WaitForFile("status") never sees a
  // half-written file.
  script << "stty -a > before\n"
         << command << "\n"
         << "echo $? > status.tmp\n"
         << "stty -a > after\n"
         << "mv status.tmp status\n"
         << "sleep 60\n";
  script.close();
  Tmux(std::string("new-session -d -s ") + kSession + " -x 80 -y 24 'sh " + dir_ + "/run.sh'");
}

std::string TmuxPane::Tmux(const std::string& args) {
  // Unsetting TMUX keeps a test started inside tmux from reaching the outer server; /dev/null
  // skips the user's configuration; stderr joins the returned text.
  return Shell("env -u TMUX tmux -S '" + socket_ + "'" + " -f /dev/null " + args + " 2>&1");
}

std::string TmuxPane::Screen() { return Tmux(std::string("capture-pane -p -t ") + kSession); }

void TmuxPane::SendKeys(const std::string& keys) {
  Tmux(std::string("send-keys -t ") + kSession + " " + keys);
}

void TmuxPane::SendText(const std::string& text) {
  std::string quoted;
  // Each single quote becomes '\'' (close, escaped quote, reopen), so "it's" is sent as 'it'\''s';
  // -l types it literally.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  Tmux(std::string("send-keys -t ") + kSession + " -l '" + quoted + "'");
}

void TmuxPane::Resize(int columns, int rows) {
  Tmux(std::string("resize-window -t ") + kSession + " -x " + std::to_string(columns) + " -y " +
       std::to_string(rows));
}

bool TmuxPane::WaitForScreen(const std::string& text, bool shown, std::chrono::milliseconds timeout) {
  // Succeeds once the text's presence matches `shown`.
  return Poll(timeout, [&] { return (Screen().find(text) != std::string::npos) == shown; });
}

bool TmuxPane::WaitForFile(const std::string& name, std::chrono::milliseconds timeout) {
  return Poll(timeout, [&] { return std::filesystem::exists(dir_ + "/" + name); });
}

std::string TmuxPane::WaitForStatus(std::chrono::milliseconds timeout) {
  return WaitForFile("status", timeout) ? File("status") : "none";
}

std::string TmuxPane::File(const std::string& name) const { return ReadFile(dir_ + "/" + name); }

std::string TmuxPane::Modes(const std::string& file) const {
  std::string s = File(file);
  for (const char* field : {"rows ", "columns "}) {
    const std::size_t at = s.find(field);
    // Erases from the field up to the next ';', e.g. "baud; rows 24; columns 80;" becomes "baud; ;
    // ;". Without a following ';' it erases to the end.
    if (at != std::string::npos) s.erase(at, s.find(';', at) - at);
  }
  return s;
}

void TmuxPane::ExpectModesRestored() const {
  const std::string before = ModesBefore();
  EXPECT_NE(before.find("icanon"), std::string::npos);
  EXPECT_EQ(ModesAfter(), before);
}

}  // namespace tavro::testing
