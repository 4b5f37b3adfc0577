// Shell completion end to end: the real tavro program's candidates, through
// the scripts it writes for each shell, against the fake service.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fake_service.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/tavro_program.h"
#include "tests/support/tmux_pane.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using testing::kProjects;
using testing::Outcome;
using testing::ReadFile;
using testing::Reply;
using testing::WriteFile;

// Completion through the bash script, as the shell would ask for it.
class TavroCompletion : public testing::TavroProgramTest {
 protected:
  std::string Bash(const std::string& words, int cword) {
    Outcome o = Run({"completion", "bash"});
    WriteFile(home_ / "complete.bash", o.out);
    const std::string script = "source " + (home_ / "complete.bash").string() +
                               "; COMP_WORDS=(" + words + "); COMP_CWORD=" +
                               std::to_string(cword) +
                               "; _tavro_complete; printf '%s\\n' \"${COMPREPLY[@]}\"";
    WriteFile(home_ / "ask.sh", script);
    Outcome asked = RunShell({"bash", (home_ / "ask.sh").string()});
    return asked.out;
  }

  Outcome RunShell(std::vector<std::string> argv) {
    std::string cmd;
    for (auto& a : argv) cmd += "'" + a + "' ";
    std::string env;
    for (auto& [k, v] : env_) env += k + "='" + v + "' ";
    const std::string out = (home_ / "shell.out").string();
    int status = std::system(("env -i " + env + cmd + ">" + out + " 2>/dev/null").c_str());
    return Outcome{ReadFile(out), "", WEXITSTATUS(status)};
  }

  void WithStates() {
    service_.On("GET", "/v1/ws/acme/items/WEB-1",
                Reply::Json(200, R"({"code":"WEB-1","projectId":1,"title":"T"})"));
    service_.On("GET", "/v1/ws/acme/projects/1/states",
                Reply::Json(200, R"({"states":[{"id":1,"label":"To do","name":"todo"},)"
                                 R"({"id":2,"label":"Won't fix","name":"wontfix"},)"
                                 R"({"id":3,"label":"Done","name":"done"}]})"));
    service_.On("GET", "/v1/ws/acme/members",
                Reply::Json(200, R"({"members":[{"userCode":"ADA","fullname":"Ada","status":"active"},)"
                                 R"({"userCode":"BOB","fullname":"Bob","status":"active"}]})"));
  }
};

TEST_F(TavroCompletion, CandidatesByFlagAndCommand) {
  SignedIn();
  WithStates();
  struct Case {
    std::string words;
    int cword;
    std::string want;
  };
  const Case cases[] = {
      {"tavro new -p ''", 3, "WEB\nOPS\n"},
      {"tavro item create --project W", 4, "WEB\n"},
      {"tavro project use ''", 3, "WEB\nOPS\n"},
      {"tavro ws use ''", 3, "acme\nbeta\n"},
      {"tavro mv WEB-1 ''", 3, "'To do'\n'Won'\\''t fix'\nDone\n"},
      {"tavro mv WEB-1 D", 3, "Done\n"},
      {"tavro assign WEB-1 ''", 3, "me\nADA\nBOB\n"},
      {"tavro new -a ''", 3, "me\nADA\nBOB\n"},
      {"tavro item move WEB-1 ''", 3, "\n"},
      {"tavro ws ''", 2, "ls\nuse\nhelp\n"},
      {"tavro ls --li", 2, "--limit\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Bash(c.words, c.cword), c.want) << c.words;
}

TEST_F(TavroCompletion, NothingWithoutASignedInWorkspaceOrInTime) {
  EXPECT_EQ(Bash("tavro new -p ''", 3), "\n");
  SignedIn();
  Reply slow = Reply::Json(200, kProjects);
  slow.delay = std::chrono::milliseconds(10000);
  service_.On("GET", "/v1/ws/acme/projects", slow);
  const auto start = std::chrono::steady_clock::now();
  Outcome o = Run({"project", "use", "--generate-shell-completion"});
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  // The three-second deadline, with room for a slow start under sanitizers.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(8000));
}

// The candidates that a real interactive bash lists below `typed` after two
// presses of Tab, sorted. They share no first letter: a Tab that adds to the
// line takes a third to list.
std::vector<std::string> Offered(const fs::path& parent, const std::map<std::string, std::string>& env,
                                 const fs::path& script, const std::string& typed) {
  testing::TmuxPane pane(parent.string(), "bash");
  // No history file: bash would write one into the test's home as the pane
  // closes, while the test removes that folder.
  std::string command = "env -i \"TERM=$TERM\" 'PS1=ready> ' 'HISTFILE='";
  for (const auto& [k, v] : env) command += " '" + k + "=" + v + "'";
  pane.Run({}, command + " bash --norc --noprofile -i");
  EXPECT_TRUE(pane.WaitForScreen("ready>")) << pane.Screen();
  pane.SendText("source " + script.string() + "; clear");
  pane.SendKeys("Enter");
  EXPECT_TRUE(pane.WaitForScreen("source", false)) << pane.Screen();
  pane.SendText(typed);
  pane.SendKeys("Tab Tab");
  // The list comes between the line as typed and the line drawn again.
  if (!pane.WaitForScreen("\nready>")) return {"(nothing listed) " + pane.Screen()};
  std::istringstream screen(pane.Screen());
  std::vector<std::string> offered;
  std::string line;
  std::getline(screen, line);
  while (std::getline(screen, line) && !line.starts_with("ready>")) {
    std::istringstream words(line);
    for (std::string w; words >> w;) offered.push_back(w);
  }
  std::sort(offered.begin(), offered.end());
  return offered;
}

TEST_F(TavroCompletion, InteractiveBashKeepsWordsWithEqualsAndColons) {
  if (!testing::TmuxPane::Available()) GTEST_SKIP() << "tmux is needed";
  SignedIn();
  service_.On("GET", "/v1/ws/beta/projects",
              Reply::Json(200, R"({"projects":[{"code":"BOX","name":"Box","status":"active","id":5},)"
                               R"({"code":"ZED","name":"Zed","status":"active","id":6}]})"));
  service_.On("GET", "/v1/ws/acme/projects/1/types", Reply::Json(200, R"({"types":[{"code":"FEAT","isActive":true}]})"));
  service_.On("GET", "/v1/ws/acme/projects/2/types",
              Reply::Json(200, R"({"types":[{"code":"BUG","isActive":true},{"code":"TASK","isActive":true}]})"));
  service_.On("GET", "/v1/ws/acme/labels", Reply::Json(200, R"({"labels":[]})"));
  service_.On("GET", "/v1/ws/acme/projects/1/labels",
              Reply::Json(200, R"({"labels":[{"id":1,"name":"area:db","isActive":true},)"
                               R"({"id":2,"name":"area:ui","isActive":true},)"
                               R"({"id":3,"name":"other","isActive":true}]})"));
  const fs::path script = home_ / "complete.bash";
  WriteFile(script, Run({"completion", "bash"}).out);
  const struct {
    std::string typed;
    std::vector<std::string> offered;
  } cases[] = {
      {"tavro --ws=beta new -p ", {"BOX", "ZED"}},
      {"tavro new --project=OPS -t ", {"BUG", "TASK"}},
      // bash keeps "area:" in place and completes what follows it.
      {"tavro new -l area:", {"db", "ui"}},
      {"tavro new --project OPS -t ", {"BUG", "TASK"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Offered(home_, env_, script, c.typed), c.offered) << c.typed;
}

// zsh's completion system needs a terminal; its two calls are stood in for.
TEST_F(TavroCompletion, ZshTakesQuotedCandidatesBackToText) {
  if (std::system("command -v zsh >/dev/null") != 0) GTEST_SKIP() << "zsh is not installed";
  SignedIn();
  WithStates();
  WriteFile(home_ / "complete.zsh", Run({"completion", "zsh"}).out);
  WriteFile(home_ / "ask.zsh",
            "compdef() { :; }; _files() { print files; }\n"
            "compadd() { [[ $1 == -- ]] && shift; printf '%s\\n' \"$@\"; }\n"
            "source " + (home_ / "complete.zsh").string() + "\n"
            "words=(tavro mv WEB-1 ''); CURRENT=4; _tavro\n");
  EXPECT_EQ(RunShell({"zsh", "-f", (home_ / "ask.zsh").string()}).out,
            "To do\nWon't fix\nDone\n");
}

TEST_F(TavroCompletion, FishTakesQuotedCandidatesBackToText) {
  if (std::system("command -v fish >/dev/null") != 0) GTEST_SKIP() << "fish is not installed";
  SignedIn();
  WithStates();
  WriteFile(home_ / "complete.fish", Run({"completion", "fish"}).out);
  WriteFile(home_ / "ask.fish", "source " + (home_ / "complete.fish").string() +
                                    "\ncomplete -C 'tavro mv WEB-1 '\n"
                                    "complete -C 'tavro project use W'\n");
  EXPECT_EQ(RunShell({"fish", "--no-config", (home_ / "ask.fish").string()}).out,
            "Done\nTo do\nWon't fix\nWEB\n");
}

TEST_F(TavroCompletion, ScriptsOfTheOtherShells) {
  for (std::string shell : {"zsh", "fish", "pwsh"}) {
    Outcome o = Run({"completion", shell});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("--generate-shell-completion"), std::string::npos) << shell;
  }
  EXPECT_NE(Run({"completion", "pwsh"}).out.find("Register-ArgumentCompleter"),
            std::string::npos);
}

}  // namespace
}  // namespace tavro
