// Smoke test of a real full-screen program in a real terminal: tmux runs the
// demo program, keys go in with send-keys, the screen comes back with
// capture-pane, and the terminal's modes must be the same before and after.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>

#include "tests/support/tmux_pane.h"

namespace {

using tavro::testing::TmuxPane;

// Each test gets a fresh tmux pane running the demo, and is skipped when tmux is missing.
class TermTmux : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is needed";
    pane_ = std::make_unique<TmuxPane>(TAVRO_BUILD_DIR, "term_tmux");
    // The demo gets the argument pid and its output goes to a file named out: DemoPid later reads
    // the pid file, and the first test checks out.
    pane_->Run({}, std::string(TAVRO_BUILD_DIR) + "/tests/term_demo pid > out");
  }

  // The leading "0" keeps stoi from throwing on an empty file: "" becomes "0", so 0, which the
  // tests' ASSERT_GT rejects; "4321" becomes "04321", still 4321.
  pid_t DemoPid() { return static_cast<pid_t>(std::stoi("0" + pane_->File("pid"))); }

  std::unique_ptr<TmuxPane> pane_;
};

TEST_F(TermTmux, KeysReachTheProgramAndTheTerminalComesBack) {
  ASSERT_TRUE(pane_->WaitForScreen("Name: type a name")) << pane_->Screen();
  EXPECT_TRUE(pane_->WaitForScreen("ready 80x24")) << pane_->Screen();
  pane_->SendText("h\xc3\xa9llo");
  ASSERT_TRUE(pane_->WaitForScreen("Name: h\xc3\xa9llo")) << pane_->Screen();
  // BSpace drops the final o, which is why out records input=héll.
  pane_->SendKeys("BSpace Tab Down");
  ASSERT_TRUE(pane_->WaitForScreen("> banana")) << pane_->Screen();
  EXPECT_TRUE(pane_->WaitForScreen("\xe2\x95\xad")) << "the rounded border";
  pane_->Resize(60, 20);
  EXPECT_TRUE(pane_->WaitForScreen("ready 60x20")) << pane_->Screen();
  pane_->SendKeys("C-c");
  EXPECT_EQ(pane_->WaitForStatus(), "0\n");
  EXPECT_EQ(pane_->File("out"), "input=h\xc3\xa9ll choice=banana\n");
  pane_->ExpectModesRestored();
  EXPECT_TRUE(pane_->WaitForScreen("Name:", false)) << "the alternate screen is gone: " << pane_->Screen();
}

TEST_F(TermTmux, TerminatedProgramRestoresTheTerminal) {
  ASSERT_TRUE(pane_->WaitForScreen("Name: type a name")) << pane_->Screen();
  const pid_t pid = DemoPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  // Shells report death by a signal as 128 plus its number: SIGTERM is 15, so 143.
  EXPECT_EQ(pane_->WaitForStatus(), "143\n");
  pane_->ExpectModesRestored();
  EXPECT_TRUE(pane_->WaitForScreen("Name:", false)) << pane_->Screen();
}

TEST_F(TermTmux, HangupRestoresTheTerminal) {
  ASSERT_TRUE(pane_->WaitForScreen("Name: type a name")) << pane_->Screen();
  const pid_t pid = DemoPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGHUP), 0);
  // SIGHUP is 1, so 128 + 1 = 129.
  EXPECT_EQ(pane_->WaitForStatus(), "129\n");
  pane_->ExpectModesRestored();
}

}  // namespace
