// The item change commands of the real tavro program against the fake
// service: an editor from VISUAL, a comment from standard input.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fake_service.h"
#include "tests/support/files.h"
#include "tests/support/program_home.h"
#include "tests/support/run_program.h"
#include "tests/support/signals.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;
using testing::ReadFile;
using testing::Reply;
using testing::WriteFile;

class ChangeCli : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testing::MakeHome("change");
    env_ = testing::HomeEnv(home_);
    env_["TMPDIR"] = home_.string();
    testing::SignInToAcme(home_, service_.URL() + "/v1", "web", "Ada");
    service_.On("GET", "/v1/ws/acme/items/WEB-12", Reply::Json(200, R"({"code":"WEB-12",
      "title":"Old title","projectId":1,"description":"Old body\n",
      "checklist":{"done":0,"total":1}})"));
    service_.On("PATCH", "/v1/ws/acme/items/WEB-12", Reply::Json(200, R"({"code":"WEB-12",
      "title":"New title","stateLabel":"Done","checklist":{"done":1,"total":1}})"));
    service_.On("POST", "/v1/ws/acme/items/WEB-12/comments", Reply::Json(201, R"({})"));
    service_.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
    service_.On("GET", "/v1/ws/acme/projects/1/states",
                Reply::Json(200, R"({"states":[{"id":30,"name":"done","label":"Done"}]})"));
  }
  void TearDown() override { fs::remove_all(home_); }

  // An editor that keeps what it was given in seen.txt and the file's path
  // in path.txt, then runs `then` on the file ($2, after the word that
  // VISUAL adds).
  std::string Editor(const std::string& then) {
    const fs::path script = home_ / "editor.sh";
    WriteFile(script, "cp \"$2\" " + (home_ / "seen.txt").string() + "\nprintf %s \"$2\" > " +
                          (home_ / "path.txt").string() + "\n" + then + "\n");
    return "sh " + script.string() + " --wait";
  }

  Outcome Run(std::vector<std::string> args, std::map<std::string, std::string> extra = {},
              const std::string& input = "") {
    auto env = env_;
    for (auto& [k, v] : extra) env[k] = v;
    return testing::RunProgram({.program = std::string(TAVRO_BUILD_DIR) + "/tavro",
                                .args = std::move(args),
                                .env = std::move(env),
                                .input = input,
                                .cwd = home_,
                                .scratch = home_});
  }

  std::vector<std::string> Patches() const {
    std::vector<std::string> bodies;
    for (const auto& r : service_.Requests())
      if (r.method == "PATCH") bodies.push_back(r.body);
    return bodies;
  }

  // The editor's temporary file was ours and is gone, whatever became of
  // the edit.
  void ExpectTemporaryFileGone() const {
    const std::string path = ReadFile(home_ / "path.txt");
    EXPECT_TRUE(path.starts_with((home_ / "tavro-").string())) << path;
    EXPECT_TRUE(path.ends_with(".md")) << path;
    EXPECT_FALSE(fs::exists(path)) << path;
  }

  fs::path home_;
  std::map<std::string, std::string> env_;
  testing::FakeService service_;
};

TEST_F(ChangeCli, EditThroughTheEditorFromVisual) {
  Outcome o = Run({"edit", "web-12"},
                  {{"VISUAL", Editor("printf 'New title\\n\\nNew body\\n' > \"$2\"")},
                   {"EDITOR", "false"}});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Changed WEB-12 New title\n  https://app.example/w/acme/items/WEB-12\n");
  EXPECT_EQ(ReadFile(home_ / "seen.txt"), "Old title\n\nOld body\n\n");
  EXPECT_EQ(Patches(), std::vector<std::string>{R"({"description":"New body","title":"New title"})"});
  ExpectTemporaryFileGone();
}

// A Ctrl-C or Ctrl-\ typed in the editor reaches tavro too: the editor
// decides what it means, tavro waits on, and the edit goes through. The
// editor starts with the signals of a shell's child, though tavro ignores
// SIGPIPE for its connections and the interrupts while it waits.
TEST_F(ChangeCli, TheEditorAloneMeetsTheInterrupts) {
  const std::string report = (home_ / "signals").string();
  Outcome o = Run({"edit", "web-12"},
                  {{"VISUAL", Editor(testing::ReportSignals(report) +
                                     "kill -INT $PPID; kill -QUIT $PPID\n"
                                     "printf 'New title\\n\\nNew body\\n' > \"$2\"")}});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Patches(), std::vector<std::string>{R"({"description":"New body","title":"New title"})"});
  ExpectTemporaryFileGone();
  const testing::Signals editor = testing::ReadSignals(ReadFile(report));
  EXPECT_FALSE(editor.Ignores(SIGPIPE));
  EXPECT_FALSE(editor.Ignores(SIGINT));
  EXPECT_FALSE(editor.Ignores(SIGQUIT));
}

// A Ctrl-C that ends the editor ends tavro as it would have without one,
// once the editor's file is gone: the shell sees the interrupt (status 130),
// not a failure of the command.
TEST_F(ChangeCli, AnInterruptThatEndsTheEditorEndsTavroToo) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"edit", "WEB-12"}, std::vector<std::string>{"comment", "WEB-12"}}) {
    SCOPED_TRACE(args.front());
    Outcome o = Run(args, {{"VISUAL", Editor("printf 'New title\\n' > \"$2\"\n"
                                             "kill -INT $PPID; kill -INT $$")}});
    EXPECT_EQ(o.signal, SIGINT) << o.status << " " << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "");
    ExpectTemporaryFileGone();
  }
  EXPECT_TRUE(Patches().empty());
  for (const auto& r : service_.Requests()) EXPECT_NE(r.method, "POST") << r.path;
}

TEST_F(ChangeCli, AnEditorThatChangesNothingOrFailsSendsNothing) {
  Outcome same = Run({"edit", "WEB-12"}, {{"VISUAL", ""}, {"EDITOR", Editor("true")}});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "Nothing changed.\n");

  Outcome failed = Run({"edit", "WEB-12"}, {{"VISUAL", Editor("exit 3")}});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_TRUE(failed.err.starts_with("error: ")) << failed.err;
  EXPECT_TRUE(Patches().empty());
  ExpectTemporaryFileGone();
}

// An editor that saved the user's text and then failed is named, with how
// it failed, and the text stays as when the service refuses it.
TEST_F(ChangeCli, AFailedEditorKeepsWhatItWrote) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"edit", "WEB-12"},
                                               std::vector<std::string>{"comment", "WEB-12"}}) {
    const std::string editor = Editor("printf 'Saved title\\n\\nSaved body\\n' > \"$2\"; exit 1");
    Outcome o = Run(args, {{"VISUAL", editor}});
    const std::string path = ReadFile(home_ / "path.txt");
    EXPECT_EQ(o.status, 1) << args[0];
    EXPECT_EQ(o.out, "") << args[0];
    EXPECT_EQ(o.err, "error: the editor \"" + editor + "\" failed: exit status 1\n"
                     "your text is kept in " + path + "\n") << args[0];
    EXPECT_EQ(ReadFile(path), "Saved title\n\nSaved body\n") << args[0];
    EXPECT_EQ(testing::ModeOf(path), 0600u) << args[0];
  }
  for (const auto& r : service_.Requests()) EXPECT_EQ(r.method, "GET") << r.target;
}

// What the user wrote is not lost when the service refuses it: the file
// stays, the error names it, and it goes once a send succeeds.
TEST_F(ChangeCli, AFailedSendKeepsWhatWasWritten) {
  service_.On("PATCH", "/v1/ws/acme/items/WEB-12",
              Reply::Json(500, R"({"code":"boom","message":"down"})"));
  service_.On("POST", "/v1/ws/acme/items/WEB-12/comments", Reply::Json(502, "<html>"));
  struct Case {
    std::vector<std::string> args;
    std::string written;
    std::string error;
  };
  const Case cases[] = {
      {{"edit", "WEB-12"}, "New title\n\nNew body\n", "500 boom: down"},
      {{"comment", "WEB-12"}, "A long comment\n", "502 Bad Gateway"},
      // A title is needed; the description written stays all the same.
      {{"edit", "WEB-12"}, "  \nOnly a body\n", "a title is needed"},
  };
  for (const Case& c : cases) {
    Outcome o = Run(c.args, {{"VISUAL", Editor("printf '" + c.written + "' > \"$2\"")}});
    const std::string path = ReadFile(home_ / "path.txt");
    EXPECT_EQ(o.status, 1);
    // The cause first, then where the text waits.
    EXPECT_EQ(o.err, "error: " + c.error + "\nyour text is kept in " + path + "\n");
    EXPECT_EQ(ReadFile(path), c.written);
    EXPECT_EQ(testing::ModeOf(path), 0600u);
  }

  // An empty comment is nothing to keep, nor is an emptied item.
  Outcome empty = Run({"comment", "WEB-12"}, {{"VISUAL", Editor("printf ' \\n' > \"$2\"")}});
  EXPECT_EQ(empty.err, "error: an empty comment\n");
  ExpectTemporaryFileGone();
  Outcome emptied = Run({"edit", "WEB-12"}, {{"VISUAL", Editor("printf ' \\n\\n  ' > \"$2\"")}});
  EXPECT_EQ(emptied.status, 1);
  EXPECT_EQ(emptied.err, "error: a title is needed\n");
  ExpectTemporaryFileGone();

  service_.On("POST", "/v1/ws/acme/items/WEB-12/comments", Reply::Json(201, R"({})"));
  Outcome sent = Run({"comment", "WEB-12"}, {{"VISUAL", Editor("printf 'Again\\n' > \"$2\"")}});
  EXPECT_EQ(sent.status, 0) << sent.err;
  ExpectTemporaryFileGone();
}

// A redirect that would turn the change into a GET of the item is not
// followed: the change was not made, and the command must not say it was.
TEST_F(ChangeCli, AChangeRedirectedToAGetIsAFailure) {
  Reply see_other;
  see_other.status = 303;
  see_other.headers = {{"Location", "/v1/ws/acme/items/WEB-12"}};
  service_.On("PATCH", "/v1/ws/acme/items/WEB-12", see_other);
  service_.On("POST", "/v1/ws/acme/items/WEB-12/comments", see_other);
  for (std::vector<std::string> args : {std::vector<std::string>{"edit", "WEB-12", "--title", "x"},
                                        {"comment", "WEB-12", "hi"}}) {
    service_.ClearRequests();
    Outcome o = Run(args);
    EXPECT_EQ(o.status, 1) << args[0];
    EXPECT_EQ(o.out, "") << args[0];
    EXPECT_EQ(o.err, "error: 303 See Other\n") << args[0];
    const auto requests = service_.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().method, "GET") << "the redirect was followed";
  }
}

// Without VISUAL or EDITOR, vi is the editor, and it needs a terminal on
// both standard input and output; without one the command says its own way
// to give the text (comment's "-", edit's flags and "-d -"), starts nothing
// and sends nothing.
TEST_F(ChangeCli, NoEditorToStartWithoutATerminal) {
  const std::string comment_hint =
      "error: no terminal for an editor: give the text on the command line, - to read "
      "standard input, or set VISUAL or EDITOR\n";
  const std::string edit_hint =
      "error: no terminal for an editor: give the changes as flags (-d - reads the description "
      "from standard input), or set VISUAL or EDITOR\n";
  const struct {
    std::vector<std::string> args;
    const std::string& hint;
  } cases[] = {
      {{"comment", "WEB-12", ""}, comment_hint},
      {{"comment", "WEB-12"}, comment_hint},
      {{"edit", "WEB-12"}, edit_hint},
  };
  for (const auto& c : cases) {
    Outcome o = Run(c.args, {{"VISUAL", " "}});
    EXPECT_EQ(o.status, 1) << c.args[0];
    EXPECT_EQ(o.out, "") << c.args[0];
    EXPECT_EQ(o.err, c.hint) << c.args[0];
  }
  Outcome tr = Run({"edit", "WEB-12"}, {{"VISUAL", " "}, {"LANG", "tr_TR.UTF-8"}});
  EXPECT_EQ(tr.err,
            "hata: düzenleyici için uçbirim yok: değişiklikleri bayraklarla verin (-d - açıklamayı "
            "standart girdiden okur) ya da VISUAL veya EDITOR ayarlayın\n");
  // Standard input was asked for, so it gives the answer, empty or not.
  Outcome empty = Run({"comment", "WEB-12", "-"}, {{"VISUAL", Editor("printf 'x' > \"$2\"")}},
                      " \n\t\n");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "error: an empty comment on standard input\n");
  EXPECT_FALSE(fs::exists(home_ / "seen.txt")) << "no editor stands in for standard input";
  for (const auto& r : service_.Requests()) EXPECT_EQ(r.method, "GET") << r.target;
}

// A priority is one of five words; any other is refused before anything
// goes to the service, the due date's way.
TEST_F(ChangeCli, AnUnknownPriorityIsRefusedBeforeAnythingIsSent) {
  for (const std::string priority : {"bogus", "High"}) {
    Outcome o = Run({"edit", "WEB-12", "--title", "x", "--priority", priority});
    EXPECT_EQ(o.status, 1) << priority;
    EXPECT_EQ(o.out, "") << priority;
    EXPECT_EQ(o.err,
              "error: " + priority + " is not a priority (high, low, medium, none, urgent)\n");
  }
  EXPECT_EQ(service_.RequestCount(), 0u);
}

TEST_F(ChangeCli, CommentFromStandardInput) {
  Outcome o = Run({"comment", "web-12", "-"}, {}, "\n  Seen it.\nTwice.\n\n");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Commented on WEB-12\n");
  auto requests = service_.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().body, R"({"body":"Seen it.\nTwice.","parentId":null})");
}

TEST_F(ChangeCli, MoveAndCheck) {
  Outcome moved = Run({"item", "move", "WEB-12", "done"});
  EXPECT_EQ(moved.status, 0) << moved.err;
  EXPECT_EQ(moved.out, "WEB-12 is now Done\n");
  Outcome checked = Run({"check", "WEB-12", "2"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.err, "error: give the checklist line's number: 1 \u2026 1\n");
  EXPECT_EQ(Patches(), std::vector<std::string>{R"({"stateId":30})"});
}

}  // namespace
}  // namespace tavro
