// README.md's pictures of tavro-tui are the real program's screens against
// the fake service, captured from tmux: this test takes My work and a
// project's board and compares them with the block between the README's
// markers. With TAVRO_README_WRITE=1 it writes the block instead
// (scripts/readme-transcripts.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/files.h"
#include "tests/support/tui_tmux.h"

namespace tavro::testing {
namespace {

constexpr std::string_view kBegin = "<!-- transcript: tavro-tui -->\n```\n";
constexpr std::string_view kEnd = "```\n<!-- end transcript -->";

// The screen without blanks at the ends of lines, a run of empty lines
// (the unused rows of the window) as one, and no empty lines at its end.
std::string Trimmed(const std::string& screen) {
  std::string out, line;
  for (char c : screen + "\n") {
    if (c != '\n') {
      line += c;
      continue;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty() || !out.ends_with("\n\n")) out += line + "\n";
    line.clear();
  }
  out.erase(out.find_last_not_of('\n') + 1);
  return out + "\n";
}

class TuiReadmeScreens : public TuiTmux {};

TEST_F(TuiReadmeScreens, AreTheProgramsOwnScreens) {
  ASSERT_NO_FATAL_FAILURE(Started());
  ASSERT_TRUE(pane_->WaitForScreen("Loading…", false)) << pane_->Screen();
  const std::string mine = Trimmed(pane_->Screen());
  pane_->SendKeys("Tab");
  ASSERT_TRUE(pane_->WaitForScreen("Alpha")) << pane_->Screen();
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("Second one")) << pane_->Screen();
  pane_->SendKeys("b");
  ASSERT_TRUE(pane_->WaitForScreen("│ ABC-2 · Bo")) << pane_->Screen();
  const std::string board = Trimmed(pane_->Screen());
  Quit();
  const std::string now = "My work:\n\n" + mine + "\nThe board of project ABC:\n\n" + board;

  const std::string path = std::string(TAVRO_SOURCE_DIR) + "/README.md";
  std::string readme = ReadFile(path);
  const auto begin = readme.find(kBegin);
  ASSERT_NE(begin, std::string::npos) << "README.md has no tavro-tui transcript marker";
  const auto from = begin + kBegin.size();
  const auto end = readme.find(kEnd, from);
  ASSERT_NE(end, std::string::npos) << "README.md's tavro-tui transcript has no end marker";
  if (const char* write = std::getenv("TAVRO_README_WRITE"); write && std::string(write) == "1") {
    readme.replace(from, end - from, now);
    WriteFile(path, readme);
    return;
  }
  EXPECT_EQ(readme.substr(from, end - from), now)
      << "README.md's tavro-tui screens are out of date: run scripts/readme-transcripts.sh";
}

}  // namespace
}  // namespace tavro::testing
