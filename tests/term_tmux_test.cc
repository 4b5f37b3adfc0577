// Smoke test of a real full-screen program in a real terminal: tmux runs the
// demo program, keys go in with send-keys, the screen comes back with
// capture-pane, and the terminal's modes must be the same before and after.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::string Slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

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

class TermTmux : public testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is needed";
    dir_ = std::string(TAVRO_BUILD_DIR) + "/term_tmux." + std::to_string(getpid()) + "." +
           testing::UnitTest::GetInstance()->current_test_info()->name();
    Shell("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'");
    socket_ = "tavro-term-test-" + std::to_string(getpid());
    // The pane runs a script: modes before, the demo, its status, modes after.
    std::ofstream(dir_ + "/run.sh") << "cd '" << dir_ << "'\n"
                                    << "stty -a > before\n"
                                    << TAVRO_BUILD_DIR << "/tests/term_demo pid > out\n"
                                    << "echo $? > status.tmp\n"
                                    << "stty -a > after\n"
                                    << "mv status.tmp status\n"
                                    << "sleep 60\n";
    Tmux("new-session -d -s demo -x 80 -y 24 'sh " + dir_ + "/run.sh'");
  }

  void TearDown() override {
    if (socket_.empty()) return;
    Tmux("kill-server");
    Shell("rm -rf '" + dir_ + "'");
  }

  std::string Tmux(const std::string& args) {
    return Shell("env -u TMUX tmux -L " + socket_ + " -f /dev/null " + args + " 2>&1");
  }
  std::string Screen() { return Tmux("capture-pane -p -t demo"); }

  // Waits until the screen shows `text` (or, with `shown` false, no longer does).
  bool WaitForScreen(const std::string& text, bool shown = true) {
    for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
      if ((Screen().find(text) != std::string::npos) == shown) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // The demo's exit status as the shell saw it.
  std::string WaitForStatus() {
    for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
      struct stat st;
      if (::stat((dir_ + "/status").c_str(), &st) == 0) return Slurp(dir_ + "/status");
      std::this_thread::sleep_for(20ms);
    }
    return "none";
  }

  pid_t DemoPid() { return static_cast<pid_t>(std::stoi("0" + Slurp(dir_ + "/pid"))); }

  // The modes as stty shows them, without the window's size.
  std::string Modes(const std::string& file) {
    std::string s = Slurp(dir_ + "/" + file);
    for (const char* field : {"rows ", "columns "}) {
      const std::size_t at = s.find(field);
      if (at != std::string::npos) s.erase(at, s.find(';', at) - at);
    }
    return s;
  }

  void ExpectModesRestored() {
    const std::string before = Modes("before");
    EXPECT_NE(before.find("icanon"), std::string::npos);
    EXPECT_EQ(Modes("after"), before);
  }

  std::string dir_;
  std::string socket_;
};

TEST_F(TermTmux, KeysReachTheProgramAndTheTerminalComesBack) {
  ASSERT_TRUE(WaitForScreen("Name: type a name")) << Screen();
  EXPECT_TRUE(WaitForScreen("ready 80x24")) << Screen();
  Tmux("send-keys -t demo -l 'h\xc3\xa9llo'");
  ASSERT_TRUE(WaitForScreen("Name: h\xc3\xa9llo")) << Screen();
  Tmux("send-keys -t demo BSpace Tab Down");
  ASSERT_TRUE(WaitForScreen("> banana")) << Screen();
  EXPECT_TRUE(WaitForScreen("\xe2\x95\xad")) << "the rounded border";
  Tmux("resize-window -t demo -x 60 -y 20");
  EXPECT_TRUE(WaitForScreen("ready 60x20")) << Screen();
  Tmux("send-keys -t demo C-c");
  EXPECT_EQ(WaitForStatus(), "0\n");
  EXPECT_EQ(Slurp(dir_ + "/out"), "input=h\xc3\xa9ll choice=banana\n");
  ExpectModesRestored();
  EXPECT_TRUE(WaitForScreen("Name:", false)) << "the alternate screen is gone: " << Screen();
}

TEST_F(TermTmux, TerminatedProgramRestoresTheTerminal) {
  ASSERT_TRUE(WaitForScreen("Name: type a name")) << Screen();
  const pid_t pid = DemoPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitForStatus(), "143\n");
  ExpectModesRestored();
  EXPECT_TRUE(WaitForScreen("Name:", false)) << Screen();
}

TEST_F(TermTmux, HangupRestoresTheTerminal) {
  ASSERT_TRUE(WaitForScreen("Name: type a name")) << Screen();
  const pid_t pid = DemoPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGHUP), 0);
  EXPECT_EQ(WaitForStatus(), "129\n");
  ExpectModesRestored();
}

}  // namespace
