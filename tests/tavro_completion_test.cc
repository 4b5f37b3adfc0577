// Shell completion end to end: the real tavro program's candidates, through
// the scripts it writes for each shell, against the fake service.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "json/raw_json.h"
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
    const std::string script = "source " + (Scripts() / "tavro.bash").string() +
                               "; COMP_WORDS=(" + words + "); COMP_CWORD=" +
                               std::to_string(cword) +
                               "; _tavro_complete; printf '%s\\n' \"${COMPREPLY[@]}\"";
    WriteFile(home_ / "ask.sh", script);
    Outcome asked = RunShell({"bash", (home_ / "ask.sh").string()});
    return asked.out;
  }

  // The scripts of bash, zsh and fish in a folder, each under the name that
  // its shell looks for when it loads completions on its own. tavro writes
  // the same scripts whatever it is signed in to, so they are written on a
  // test's first call only.
  const fs::path& Scripts() {
    if (scripts_.empty()) {
      scripts_ = home_ / "completions";
      WriteFile(scripts_ / "tavro.bash", Run({"completion", "bash"}).out);
      WriteFile(scripts_ / "_tavro", Run({"completion", "zsh"}).out);
      WriteFile(scripts_ / "tavro.fish", Run({"completion", "fish"}).out);
    }
    return scripts_;
  }

  Outcome RunShell(std::vector<std::string> argv) {
    std::string cmd;
    for (auto& a : argv) cmd += "'" + a + "' ";
    const std::string out = (home_ / "shell.out").string();
    const std::string line = "env -i " + testing::ShellAssignments(env_) + " " + cmd + ">" + out;
    int status = std::system((line + " 2>/dev/null").c_str());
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

 private:
  fs::path scripts_;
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
      // Nothing after the one argument that `use` takes.
      {"tavro ws use acme ''", 4, "\n"},
      {"tavro project use WEB ''", 4, "\n"},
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

// A flag that waits for its value is not offered as that value, nor is what
// the command would take in that place: such a value has no candidates,
// and the shells fall back to file names.
TEST_F(TavroCompletion, AFlagsValueIsNeverAFlag) {
  SignedIn();
  WithStates();
  const struct {
    std::string words;
    int cword;
  } cases[] = {
      {"tavro new --priority ''", 3},
      {"tavro new --due ''", 3},
      {"tavro new --template ''", 3},
      {"tavro item create --priority ''", 4},
      {"tavro edit WEB-1 --title ''", 4},
      {"tavro agent run --dir ''", 4},
      {"tavro ls --limit ''", 3},
      {"tavro --server ''", 2},
      {"tavro new --server ''", 3},
      {"tavro project use --ws ''", 4},
      {"tavro ws use --server ''", 4},
      {"tavro ws use acme --ws ''", 5},
      {"tavro assign WEB-1 --ws ''", 4},
      {"tavro mv WEB-1 --server ''", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(Bash(c.words, c.cword), "\n") << c.words;
  Outcome o = Run({"new", "--priority", "--generate-shell-completion"});
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  // A flag name still being typed is still completed.
  EXPECT_EQ(Bash("tavro new --prio", 2), "--priority\n");
}

// A word that begins with "--" names a long flag only: "--p" is a long flag
// still being typed, offered among the flags, never the alias -p waiting for
// its value; -p itself still waits for a project code.
TEST_F(TavroCompletion, ALongFlagBeingTypedIsNotTheAliasOfItsLetter) {
  SignedIn();
  const struct {
    std::string word;
    std::string want;
  } cases[] = {
      {"--p", "--project\n--priority\n--parent\n"},
      {"--d", "--due\n--description\n"},
      {"--t", "--type\n--template\n"},
      {"--a", "--assignee\n--ai\n"},
      {"--l", "--label\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Bash("tavro new " + c.word, 2), c.want) << c.word;
    EXPECT_EQ(Run({"new", c.word, "--generate-shell-completion"}).out, c.want) << c.word;
  }
  EXPECT_EQ(Run({"new", "-p", "--generate-shell-completion"}).out, "WEB\nOPS\n");
  EXPECT_EQ(Bash("tavro new -p ''", 3), "WEB\nOPS\n");
}

// A name of the service that begins with "-" would be an option of the
// command it completes, quoted or not: `project use --server=…` would send
// the token to that server and save it. Such a name is never offered.
TEST_F(TavroCompletion, NoNameIsOfferedThatWouldBeAnOption) {
  SignedIn();
  service_.On("GET", "/v1/ws/acme/projects",
              Reply::Json(200, R"({"projects":[{"code":"--server=http://other/v1","id":3},)"
                               R"({"code":"WEB","name":"Website","status":"active","id":1}]})"));
  service_.On("GET", "/v1/ws/acme/labels", Reply::Json(200, R"({"labels":[{"id":1,"isActive":true,"name":"--help"}]})"));
  service_.On("GET", "/v1/ws/acme/projects/1/labels",
              Reply::Json(200, R"({"labels":[{"id":2,"isActive":true,"name":"-"},{"id":3,"isActive":true,"name":"bug"}]})"));
  service_.On("GET", "/v1/ws/acme/items/WEB-1",
              Reply::Json(200, R"({"code":"WEB-1","projectId":1,"title":"T"})"));
  service_.On("GET", "/v1/ws/acme/projects/1/states",
              Reply::Json(200, R"({"states":[{"id":1,"label":"--ws=beta","name":"x"},)"
                               R"({"id":2,"label":"Done","name":"done"}]})"));
  service_.On("GET", "/v1/ws/acme/members",
              Reply::Json(200, R"({"members":[{"userCode":"-x","status":"active"},)"
                               R"({"userCode":"BOB","status":"active"}]})"));
  const struct {
    std::string words;
    int cword;
    std::string want;
  } cases[] = {
      {"tavro project use ''", 3, "WEB\n"},
      {"tavro new -p ''", 3, "WEB\n"},
      {"tavro new -l ''", 3, "bug\n"},
      {"tavro mv WEB-1 ''", 3, "Done\n"},
      {"tavro assign WEB-1 ''", 3, "me\nBOB\n"},
      // The word being typed takes the place of the name offered.
      {"tavro project use --", 3, "\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Bash(c.words, c.cword), c.want) << c.words;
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

// `typed` as the screen shows it: tmux leaves out the blanks at a line's end.
std::string AsShown(std::string typed) {
  while (typed.ends_with(' ')) typed.pop_back();
  return typed;
}

// A real interactive shell, "bash", "zsh" or "fish", in a tmux pane of its
// own, with tavro's completion loaded as a user loads it: bash and fish
// source the script, zsh autoloads it from $fpath through compinit. Every
// step waits for what the screen shows, never for a time: the shell shows
// the prompt "armed>" only once the completion is loaded.
class ShellPane {
 public:
  // As the screen shows it, without the blank at its end.
  static constexpr std::string_view kArmed = "armed>";

  ShellPane(const fs::path& parent, const std::string& shell,
            const std::map<std::string, std::string>& env, const fs::path& scripts)
      : pane_(parent.string(), shell) {
    // No history file: a shell would write one into the test's home as the
    // pane closes, while the test removes that folder.
    std::string command =
        "env -i \"TERM=$TERM\" 'PS1=ready> ' 'HISTFILE=' " + testing::ShellAssignments(env);
    // The prompt is written in two pieces so that the line that sets it
    // does not show it.
    std::string load;
    if (shell == "bash") {
      command += " bash --norc --noprofile -i";
      load = "source " + (scripts / "tavro.bash").string() + "; PS1=\"arm\"\"ed> \"; clear";
    } else if (shell == "zsh") {
      command += " zsh -f -i";
      load = "fpath=(" + scripts.string() +
             " $fpath); autoload -Uz compinit; compinit -D; bindkey -e; PS1=\"arm\"\"ed> \"; clear";
    } else {
      command += " fish --no-config --private -C 'function fish_prompt; printf \"ready> \"; end; "
                 "set -g fish_greeting; set -g fish_autosuggestion_enabled 0'";
      load = "source " + (scripts / "tavro.fish").string() +
             "; function fish_prompt; printf \"arm\"\"ed> \"; end; clear";
    }
    pane_.Run({}, command);
    ready_ = pane_.WaitForScreen("ready>");
    pane_.SendText(load);
    pane_.SendKeys("Enter");
    ready_ = ready_ && pane_.WaitForScreen(std::string(kArmed));
  }

  bool Ready() const { return ready_; }
  testing::TmuxPane& Pane() { return pane_; }

  // Types `typed`, waits for it, and presses Tab; true when the screen then
  // shows `shown`.
  bool Complete(const std::string& typed, const std::string& shown) {
    pane_.SendText(typed);
    if (!pane_.WaitForScreen(AsShown(typed))) return false;
    pane_.SendKeys("Tab");
    return pane_.WaitForScreen(shown);
  }

  // Types `typed`, presses Tab and types a mark: true when the line then
  // shows the mark right after `typed`, the Tab having added nothing. The
  // line is cleared after.
  bool CompletesNothing(const std::string& typed) {
    pane_.SendText(typed);
    if (!pane_.WaitForScreen(AsShown(typed))) return false;
    pane_.SendKeys("Tab");
    pane_.SendText("Zq");
    const bool nothing = pane_.WaitForScreen(typed + "Zq");
    pane_.SendKeys("C-u");
    return pane_.WaitForScreen(typed + "Zq", false) && nothing;
  }

  // Runs the line as completed with printf before it, so that the shell
  // prints every word as it reads it back; true when the screen shows
  // `word` so, on a line of its own.
  bool ReadsBack(const std::string& word) {
    pane_.SendKeys("C-a");
    pane_.SendText("printf '<%s>\\n' ");
    pane_.SendKeys("Enter");
    const std::string line = "<" + word + ">";
    if (!pane_.WaitForScreen(line)) return false;
    std::istringstream screen(pane_.Screen());
    for (std::string l; std::getline(screen, l);)
      if (AsShown(l) == line) return true;
    return false;
  }

 private:
  testing::TmuxPane pane_;
  bool ready_ = false;
};

// The candidates that a real interactive bash lists below `typed` after two
// presses of Tab, sorted. They share no first letter: a Tab that adds to the
// line takes a third to list.
std::vector<std::string> Offered(const fs::path& parent, const std::map<std::string, std::string>& env,
                                 const fs::path& scripts, const std::string& typed) {
  ShellPane bash(parent, "bash", env, scripts);
  if (!bash.Ready()) return {"(no prompt) " + bash.Pane().Screen()};
  testing::TmuxPane& pane = bash.Pane();
  pane.SendText(typed);
  if (!pane.WaitForScreen(AsShown(typed))) return {"(not typed) " + pane.Screen()};
  pane.SendKeys("Tab Tab");
  // The list comes between the line as typed and the line drawn again.
  if (!pane.WaitForScreen("\n" + std::string(ShellPane::kArmed))) return {"(nothing listed) " + pane.Screen()};
  std::istringstream screen(pane.Screen());
  std::vector<std::string> offered;
  std::string line;
  std::getline(screen, line);
  while (std::getline(screen, line) && !line.starts_with(ShellPane::kArmed)) {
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
  const fs::path scripts = Scripts();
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
  for (const auto& c : cases) EXPECT_EQ(Offered(home_, env_, scripts, c.typed), c.offered) << c.typed;
}

// Names that would run a command, expand, redirect or split if a shell read
// them as code, or that hold characters that draw as nothing, as labels
// (typed after "-l" with their first letter) and one state (after
// "mv WEB-1 D"). Each ends in a tail that nothing else on the
// screen shows, so that a test can see the word completed.
struct HostileName {
  std::string typed;
  std::string word;
  std::string tail;
};
const HostileName kHostileNames[] = {
    {"tavro new -l a", "a;touch pwned;:Za", "Za"},
    {"tavro new -l b", "b$(touch pwned)Zb", "Zb"},
    {"tavro new -l c", "c`touch pwned`Zc", "Zc"},
    {"tavro new -l d", "d|touch pwned|:Zd", "Zd"},
    {"tavro new -l e", "e&&touch pwned&&:Ze", "Ze"},
    {"tavro new -l f", "f>pwned;Zf", "Zf"},
    {"tavro new -l g", "g*?[x]{1,2}Zg", "Zg"},
    {"tavro new -l h", "h~#!%^Zh", "Zh"},
    {"tavro new -l i", "i'q\"q\\Zi", "Zi"},
    {"tavro new -l j", "j k  Zj", "Zj"},
    {"tavro new -l k", "k=~/Zk", "Zk"},
    {"tavro new -l m", "m\u00e9t\u00e9o\u0130Zm", "Zm"},
    {"tavro new -l n", "n%x,y@z+w:Zn", "Zn"},
    {"tavro new -l p", "pBack\u00ADend\u200BZp", "Zp"},
    {"tavro mv WEB-1 D", "Done$(touch${IFS}pwned)Zs", "Zs"},
};

// A file that a command run from a completion would have made.
bool SomethingRan(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().starts_with("pwned")) return true;
  return false;
}

// Completion in a real interactive shell.
class InteractiveCompletion : public TavroCompletion {
 protected:
  // `shell` signed in to acme, in a pane of its own, with tavro's completion
  // loaded; none when tmux or the shell is missing (the test is skipped) or
  // no prompt came (the test has failed).
  std::unique_ptr<ShellPane> SignedInShell(const std::string& shell) {
    RequireShell(shell);
    if (IsSkipped()) return nullptr;
    SignedIn();
    auto pane = std::make_unique<ShellPane>(home_, shell, env_, Scripts());
    if (pane->Ready()) return pane;
    ADD_FAILURE() << "no prompt: " << pane->Pane().Screen();
    return nullptr;
  }

 private:
  void RequireShell(const std::string& shell) {
    if (!testing::TmuxPane::Available()) GTEST_SKIP() << "tmux is needed";
    if (std::system(("command -v " + shell + " >/dev/null").c_str()) != 0)
      GTEST_SKIP() << shell << " is not installed";
  }
};

// Where tavro names no candidate at all, each shell completes the folder's
// file names as for any program, also as the value of a flag that has no
// candidates of its own; after the one argument of `ws use` and of
// `project use` it offers nothing, not even a file name.
class FileNames : public InteractiveCompletion {
 protected:
  void OnlyWhereTavroNamesNothing(const std::string& shell) {
    auto pane = SignedInShell(shell);
    if (!pane) return;
    WriteFile(fs::path(pane->Pane().Dir()) / "filezq.txt", "");
    for (const char* typed : {"tavro ws use acme fil", "tavro project use WEB fil"})
      EXPECT_TRUE(pane->CompletesNothing(typed)) << typed << "\n" << pane->Pane().Screen();
    const std::pair<std::string, std::string> completed[] = {
        {"tavro new --priority fil", "--priority filezq.txt"},
        {"tavro agent run --dir fil", "--dir filezq.txt"},
        {"tavro new title fil", "title filezq.txt"},
    };
    for (const auto& [typed, shown] : completed) {
      EXPECT_TRUE(pane->Complete(typed, shown)) << typed << "\n" << pane->Pane().Screen();
      pane->Pane().SendKeys("C-u");
      EXPECT_TRUE(pane->Pane().WaitForScreen(shown, false)) << pane->Pane().Screen();
    }
  }
};

TEST_F(FileNames, BashOffersThemOnlyWhereTavroNamesNothing) { OnlyWhereTavroNamesNothing("bash"); }
TEST_F(FileNames, ZshOffersThemOnlyWhereTavroNamesNothing) { OnlyWhereTavroNamesNothing("zsh"); }
TEST_F(FileNames, FishOffersThemOnlyWhereTavroNamesNothing) { OnlyWhereTavroNamesNothing("fish"); }

class HostileCompletion : public InteractiveCompletion {
 protected:
  // The hostile names, and beside them names with a control character,
  // which are never offered.
  void WithHostileNames() {
    SignedIn();
    std::string labels;
    int id = 0;
    auto add = [&](const std::string& name) {
      labels += (labels.empty() ? "" : ",") + std::string(R"({"id":)") + std::to_string(++id) +
                R"(,"isActive":true,"name":)" + json::Quote(name) + "}";
    };
    for (const HostileName& h : kHostileNames)
      if (h.typed.starts_with("tavro new -l")) add(h.word);
    for (const char* controlled : {"o\nq", "o\rq", "o\tq", "o\x1b[31m", "o\u0085", "o\u202eq"})
      add(controlled);
    service_.On("GET", "/v1/ws/acme/labels", Reply::Json(200, R"({"labels":[]})"));
    service_.On("GET", "/v1/ws/acme/projects/1/labels", Reply::Json(200, R"({"labels":[)" + labels + "]}"));
    service_.On("GET", "/v1/ws/acme/items/WEB-1",
                Reply::Json(200, R"({"code":"WEB-1","projectId":1,"title":"T"})"));
    service_.On("GET", "/v1/ws/acme/projects/1/states",
                Reply::Json(200, R"({"states":[{"id":1,"name":"x","label":)" +
                                     json::Quote(kHostileNames[std::size(kHostileNames) - 1].word) +
                                     R"(},{"id":2,"name":"y","label":"o\nq"}]})"));
  }

  // Each name completed by one Tab in a real interactive `shell`, then read
  // back by that shell: it is the one word the service named, and nothing ran.
  void CompleteInInteractive(const std::string& shell) {
    auto pane = SignedInShell(shell);
    if (!pane) return;
    WithHostileNames();
    for (const HostileName& h : kHostileNames) {
      ASSERT_TRUE(pane->Complete(h.typed, h.tail)) << h.word << "\n" << pane->Pane().Screen();
      EXPECT_TRUE(pane->ReadsBack(h.word)) << h.word << "\n" << pane->Pane().Screen();
      EXPECT_FALSE(SomethingRan(pane->Pane().Dir())) << h.word;
    }
  }
};

TEST_F(HostileCompletion, CandidatesComeQuotedOrNotAtAll) {
  WithHostileNames();
  EXPECT_EQ(Bash("tavro new -l ''", 3),
            "'a;touch pwned;:Za'\n'b$(touch pwned)Zb'\n'c`touch pwned`Zc'\n'd|touch pwned|:Zd'\n"
            "'e&&touch pwned&&:Ze'\n'f>pwned;Zf'\n'g*?[x]{1,2}Zg'\n'h~#!%^Zh'\n'i'\\''q\"q\\Zi'\n"
            "'j k  Zj'\n'k=~/Zk'\nm\u00e9t\u00e9o\u0130Zm\nn%x,y@z+w:Zn\n'pBack\u00ADend\u200BZp'\n");
  EXPECT_EQ(Bash("tavro mv WEB-1 ''", 3), "'Done$(touch${IFS}pwned)Zs'\n");
  EXPECT_FALSE(SomethingRan(home_));
}

TEST_F(HostileCompletion, BashReadsTheCompletedWordBackAsItIs) { CompleteInInteractive("bash"); }
TEST_F(HostileCompletion, ZshReadsTheCompletedWordBackAsItIs) { CompleteInInteractive("zsh"); }
TEST_F(HostileCompletion, FishReadsTheCompletedWordBackAsItIs) { CompleteInInteractive("fish"); }

// A name that starts with "~" comes back as it is, never as a home folder.
// bash and zsh quote it; fish leaves a completion's leading "~" as it
// stands, so it offers such a name only into a word begun with a quote or
// a backslash.
class LeadingTilde : public InteractiveCompletion {
 protected:
  void StaysLiteral(const std::string& shell) {
    auto pane = SignedInShell(shell);
    if (!pane) return;
    service_.On("GET", "/v1/ws/acme/labels", Reply::Json(200, R"({"labels":[]})"));
    service_.On("GET", "/v1/ws/acme/projects/1/labels",
                Reply::Json(200, R"({"labels":[{"id":1,"isActive":true,"name":"~/Yt"},)"
                                 R"({"id":2,"isActive":true,"name":"~/Zt"}]})"));
    // Each completes a name of its own, which the screen shows nowhere else.
    std::vector<std::pair<std::string, std::string>> cases = {{"tavro new -l ~/Z", "~/Zt"}};
    if (shell == "fish") {
      EXPECT_TRUE(pane->CompletesNothing("tavro new -l ~/Z")) << pane->Pane().Screen();
      cases = {{"tavro new -l '~/Y", "~/Yt"}, {"tavro new -l \\~/Z", "~/Zt"}};
    }
    for (const auto& [typed, name] : cases) {
      ASSERT_TRUE(pane->Complete(typed, name)) << typed << "\n" << pane->Pane().Screen();
      EXPECT_TRUE(pane->ReadsBack(name)) << typed << "\n" << pane->Pane().Screen();
    }
  }
};

TEST_F(LeadingTilde, StaysLiteralInBash) { StaysLiteral("bash"); }
TEST_F(LeadingTilde, StaysLiteralInZsh) { StaysLiteral("zsh"); }
TEST_F(LeadingTilde, StaysLiteralInFish) { StaysLiteral("fish"); }

// The file that `cmake --install` puts in zsh's site-functions: in a new
// shell with only fpath and compinit, the first Tab completes.
TEST_F(TavroCompletion, ZshCompletesOnTheFirstTabOfANewShell) {
  if (!testing::TmuxPane::Available()) GTEST_SKIP() << "tmux is needed";
  if (std::system("command -v zsh >/dev/null") != 0) GTEST_SKIP() << "zsh is not installed";
  SignedIn();
  ShellPane zsh(home_, "zsh", env_, Scripts());
  ASSERT_TRUE(zsh.Ready()) << zsh.Pane().Screen();
  EXPECT_TRUE(zsh.Complete("tavro project use W", "use WEB")) << zsh.Pane().Screen();
}

// zsh's completion system needs a terminal; its two calls are stood in for.
TEST_F(TavroCompletion, ZshTakesQuotedCandidatesBackToText) {
  if (std::system("command -v zsh >/dev/null") != 0) GTEST_SKIP() << "zsh is not installed";
  SignedIn();
  WithStates();
  WriteFile(home_ / "ask.zsh",
            "compdef() { :; }; _files() { print files; }\n"
            "compadd() { [[ $1 == -- ]] && shift; printf '%s\\n' \"$@\"; }\n"
            "source " + (Scripts() / "_tavro").string() + "\n"
            "words=(tavro mv WEB-1 ''); CURRENT=4; _tavro\n");
  EXPECT_EQ(RunShell({"zsh", "-f", (home_ / "ask.zsh").string()}).out,
            "To do\nWon't fix\nDone\n");
}

TEST_F(TavroCompletion, FishTakesQuotedCandidatesBackToText) {
  if (std::system("command -v fish >/dev/null") != 0) GTEST_SKIP() << "fish is not installed";
  SignedIn();
  WithStates();
  WriteFile(home_ / "ask.fish", "source " + (Scripts() / "tavro.fish").string() +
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
