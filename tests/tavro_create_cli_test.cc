// new, add and templates of the real tavro program against the fake
// service: with standard input from a file, and in a real terminal, where
// `new` without a title leads the user through the guided form.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "tests/support/fake_service.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/tmux_pane.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using testing::FakeService;
using testing::Outcome;
using testing::RecordedRequest;
using testing::Reply;
using testing::TmuxPane;

const std::string kCreated = R"({"id":500,"code":"ABC-50","title":"Demo item"})";
const std::string kAddress = "  https://app.example/w/acme/items/ABC-50\n";

void Routes(FakeService& service) {
  service.On("GET", "/v1/ws/acme/projects", Reply::Json(200, R"({"projects":[
    {"id":1,"code":"ABC","name":"Alpha"},{"id":2,"code":"DEF","name":"Delta"}]})"));
  service.On("GET", "/v1/ws/acme/members", Reply::Json(200, R"({"members":[
    {"userId":7,"userCode":"ADA","fullname":"Ada Lovelace","status":"active"},
    {"userId":42,"userCode":"ME","fullname":"Signed In","status":"active"}]})"));
  service.On("GET", "/v1/ws/acme/projects/1/types", Reply::Json(200, R"({"types":[
    {"id":20,"code":"TASK","label":"Task","isActive":true,"initialStateId":200}]})"));
  service.On("GET", "/v1/ws/acme/projects/1/states",
             Reply::Json(200, R"({"states":[{"id":200,"isInitial":true}]})"));
  service.On("GET", "/v1/ws/acme/labels",
             Reply::Json(200, R"({"labels":[{"id":30,"name":"backend","isActive":true}]})"));
  service.On("GET", "/v1/ws/acme/projects/1/labels",
             Reply::Json(200, R"({"labels":[{"id":31,"name":"ui","isActive":true}]})"));
  service.On("GET", "/v1/ws/acme/projects/2/item-templates",
             Reply::Json(200, R"({"templates":[]})"));
  service.On("POST", "/v1/ws/acme/projects/1/items", Reply::Json(201, kCreated));
  service.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
}

// Signed in to acme as user 42, current project ABC.
config::Config SignedIn(const FakeService& service) {
  config::Config cfg;
  cfg.server = service.URL() + "/v1";
  cfg.workspace = "acme";
  cfg.lang = "en";
  cfg.workspaces["acme"] =
      config::Workspace{.name = "Acme", .project = "ABC", .user_id = 42, .user_code = "ME"};
  return cfg;
}

std::vector<RecordedRequest> Sent(const FakeService& service, std::string_view method,
                                  std::string_view path) {
  std::vector<RecordedRequest> out;
  for (auto& r : service.Requests())
    if (r.method == method && r.path == path) out.push_back(r);
  return out;
}

class CreateCli : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavro-create-XXXXXX";
    home_ = mkdtemp(pattern);
    Routes(service_);
    const fs::path file = home_ / "cfg" / "tavro" / "config.toml";
    ASSERT_TRUE(config::Save(file.string(), SignedIn(service_)));
  }
  void TearDown() override { fs::remove_all(home_); }

  // The run of `tavro <args>` with `input` on its standard input.
  testing::ProgramRun Program(std::vector<std::string> args, const std::string& input = "") {
    return {.program = std::string(TAVRO_BUILD_DIR) + "/tavro",
            .args = std::move(args),
            .env = {{"HOME", home_.string()},
                    {"XDG_CONFIG_HOME", (home_ / "cfg").string()},
                    {"TAVRO_TOKEN", "tok"},
                    {"PATH", "/usr/bin:/bin"},
                    {"LANG", "C.UTF-8"}},
            .input = input,
            .scratch = home_};
  }

  Outcome Run(std::vector<std::string> args, const std::string& input = "") {
    return testing::RunProgram(Program(std::move(args), input));
  }

  fs::path home_;
  FakeService service_;
};

TEST_F(CreateCli, NewFromArguments) {
  Outcome o = Run({"item", "create", "Demo", "item", "-l", "backend,ui", "--priority", "high"});
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "Created ABC-50 Demo item\n" + kAddress);
  auto posts = Sent(service_, "POST", "/v1/ws/acme/projects/1/items");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].target, "/v1/ws/acme/projects/1/items?labelIds=30&labelIds=31");
  EXPECT_NE(posts[0].body.find(R"("priority":"high",)"), std::string::npos) << posts[0].body;
  EXPECT_NE(posts[0].body.find(R"("title":"Demo item",)"), std::string::npos) << posts[0].body;
}

TEST_F(CreateCli, AnUnknownPriorityIsRefusedBeforeAnythingIsSent) {
  for (const std::string priority : {"extreme", "URGENT", "none,low"}) {
    Outcome o = Run({"new", "Demo", "--priority", priority});
    EXPECT_EQ(o.status, 1) << priority;
    EXPECT_EQ(o.out, "") << priority;
    EXPECT_EQ(o.err,
              "error: " + priority + " is not a priority (high, low, medium, none, urgent)\n");
  }
  EXPECT_EQ(service_.RequestCount(), 0u);
}

TEST_F(CreateCli, NewWithoutATitleOrATerminalFails) {
  Outcome o = Run({"new", "-p", "abc"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "error: a title is needed\n");
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(Sent(service_, "POST", "/v1/ws/acme/projects/1/items").empty());
}

// The flags that the path taken does not read are refused before standard
// input is read: with a pipe that stays open, as a script's may, a refusal
// after the read would never come.
TEST_F(CreateCli, UnreadFlagsAreRefusedBeforeStandardInputIsRead) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"new", "--ai", "--yes", "-l", "ui", "-"}, "error: new --ai does not read --label\n"},
      {{"new", "--template", "REPORT", "-d", "-", "-"},
       "error: new --template does not read --description\n"},
  };
  for (const auto& c : cases) {
    testing::RunningProgram tavro(Program(c.args));
    EXPECT_EQ(tavro.Wait(), std::optional<int>(1)) << c.error;
    EXPECT_EQ(tavro.Err(), c.error);
  }
  EXPECT_EQ(service_.RequestCount(), 0u);
}

TEST_F(CreateCli, NewAiWithoutYesListsButCreatesNothing) {
  service_.On("POST", "/v1/ws/acme/items/from-text", Reply::Json(200, R"({"items":[
    {"title":"Crash on start","typeId":20,"priority":"high","due":"2027-03-01"}]})"));
  Outcome o = Run({"new", "--ai", "-"}, "the app crashes on start\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "1. [TASK] Crash on start (high, 2027-03-01)\n");
  EXPECT_EQ(o.err, "error: add --yes to create these items\n");
  EXPECT_TRUE(Sent(service_, "POST", "/v1/ws/acme/projects/1/items").empty());
}

// Once agreed to, every proposal is made though the reader of the output
// has gone (`| head -1`) before the first could be reported; the command
// then ends as a closed output ends any other, by SIGPIPE.
TEST_F(CreateCli, NewAiMakesEveryAgreedItemThoughTheReaderHasGone) {
  service_.On("POST", "/v1/ws/acme/items/from-text", Reply::Json(200, R"({"items":[
    {"title":"One","typeId":20,"priority":"high"},{"title":"Two","typeId":20,"priority":"low"},
    {"title":"Three","typeId":20,"priority":"low"}]})"));
  testing::ProgramRun run = Program({"new", "--ai", "--yes", "-p", "abc", "-"}, "three notes\n");
  run.output_reader_gone = true;
  Outcome o = testing::RunProgram(run);
  EXPECT_EQ(o.signal, SIGPIPE) << o.status << " " << o.err;
  EXPECT_EQ(o.err, "");
  const auto posts = Sent(service_, "POST", "/v1/ws/acme/projects/1/items");
  ASSERT_EQ(posts.size(), 3u);
  const std::string titles[] = {"One", "Two", "Three"};
  for (std::size_t i = 0; i < posts.size(); ++i)
    EXPECT_NE(posts[i].body.find(R"("title":")" + titles[i] + '"'), std::string::npos)
        << posts[i].body;
}

TEST_F(CreateCli, AddFromStandardInput) {
  service_.On("POST", "/v1/ws/acme/inbox",
              Reply::Json(201, R"({"id":9,"title":"Call the supplier","source":"cli"})"));
  Outcome o = Run({"add", "-"}, "  Call the supplier\n");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "In your inbox: Call the supplier\n");
  auto sent = Sent(service_, "POST", "/v1/ws/acme/inbox");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, R"({"description":"","source":"cli","title":"Call the supplier"})");
}

TEST_F(CreateCli, TemplatesOfAProjectWithoutAny) {
  Outcome o = Run({"item", "templates", "-p", "def"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "project DEF has no item templates\n");
  o = Run({"--json", "templates", "-p", "def"});
  EXPECT_EQ(o.out, "[]\n");
}

// `tavro new` without a title in a tmux pane.
class CreateTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is needed";
    Routes(service_);
    pane_ = std::make_unique<TmuxPane>(TAVRO_BUILD_DIR, "create_tmux");
    const std::string& dir = pane_->Dir();
    ASSERT_TRUE(config::Save(dir + "/tavro/config.toml", SignedIn(service_)));
    pane_->Run({"export XDG_CONFIG_HOME='" + dir + "' HOME='" + dir + "' TMPDIR='" + dir + "'",
                "export TAVRO_TOKEN=tok TAVRO_SERVER= TAVRO_WS=", Setup()},
               std::string(TAVRO_BUILD_DIR) + "/tavro new -d " + Description() + " > out 2> err");
  }

  // A shell line run before the program, and its description as a word of
  // the shell.
  virtual std::string Setup() const { return ""; }
  virtual std::string Description() const { return "'from the flag'"; }

  // Fills the form with the title `title` up to its question.
  void FillTheForm(const std::string& title) {
    ASSERT_TRUE(pane_->WaitForScreen("> ABC · Alpha")) << pane_->Screen() << pane_->File("err");
    pane_->SendKeys("Enter");
    ASSERT_TRUE(pane_->WaitForScreen("Task")) << pane_->Screen();
    pane_->SendKeys("Enter");
    pane_->SendText(title);
    ASSERT_TRUE(pane_->WaitForScreen(title)) << pane_->Screen();
    pane_->SendKeys("Enter Tab");
    ASSERT_TRUE(pane_->WaitForScreen("Owner")) << pane_->Screen();
    pane_->SendKeys("Enter Enter Enter Enter");
    ASSERT_TRUE(pane_->WaitForScreen("Create in ABC:")) << pane_->Screen();
  }

  // Fills the form with "Demo item", has the service answer `method path`
  // with `reply` and submits: the program ends with status 1, writes
  // nothing on its output, and `err` is what it wrote on its error stream.
  void SubmitFailing(const std::string& method, const std::string& path, Reply reply,
                     std::string* err) {
    ASSERT_NO_FATAL_FAILURE(FillTheForm("Demo item"));
    service_.On(method, path, std::move(reply));
    pane_->SendKeys("Enter");
    EXPECT_EQ(pane_->WaitForStatus(), "1\n") << pane_->File("err");
    EXPECT_EQ(pane_->File("out"), "");
    *err = pane_->File("err");
  }

  FakeService service_;
  std::unique_ptr<TmuxPane> pane_;
};

TEST_F(CreateTmux, TheGuidedFormCreatesTheItem) {
  ASSERT_NO_FATAL_FAILURE(FillTheForm("Demo item"));
  pane_->SendKeys("Enter");
  EXPECT_EQ(pane_->WaitForStatus(), "0\n") << pane_->File("err");
  EXPECT_EQ(pane_->File("out"), "Created ABC-50 Demo item\n" + kAddress);
  EXPECT_EQ(pane_->File("err"), "");
  auto posts = Sent(service_, "POST", "/v1/ws/acme/projects/1/items");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body,
            R"({"attr":{},"cycleId":null,"description":"from the flag","due":null,)"
            R"("estimate":null,"extRef":null,"ownerId":null,"parentId":null,"priority":"none",)"
            R"("requesterId":null,"start":null,"stateId":200,"title":"Demo item","typeId":20})");
  pane_->ExpectModesRestored();
}

// The service goes away while the form is filled in: what was typed in it
// stays in a private file that the error names.
TEST_F(CreateTmux, TheFormsTextIsKeptWhenCreatingFails) {
  std::string err;
  const Reply gone = Reply::Json(503, R"({"code":"unavailable","message":"gone"})");
  ASSERT_NO_FATAL_FAILURE(SubmitFailing("GET", "/v1/ws/acme/projects/1/types", gone, &err));
  const std::string kept = "error: 503 unavailable: gone\nyour text is kept in ";
  ASSERT_TRUE(err.starts_with(kept) && err.ends_with("\n")) << err;
  const std::string path = err.substr(kept.size(), err.size() - kept.size() - 1);
  EXPECT_TRUE(path.starts_with(pane_->Dir() + "/tavro-") && path.ends_with(".md")) << path;
  EXPECT_EQ(testing::ReadFile(path), "Demo item\n\nfrom the flag\n");
  EXPECT_TRUE(Sent(service_, "POST", "/v1/ws/acme/projects/1/items").empty());
  pane_->ExpectModesRestored();
}

// TMPDIR names a file, where no file can be made, and the description
// carries escape sequences that would retitle the window and clear it.
class CreateTmuxWithoutTmp : public CreateTmux {
 protected:
  std::string Setup() const override { return ": > plain && export TMPDIR=\"$PWD/plain\""; }
  std::string Description() const override {
    return "\"$(printf 'from \\033]0;owned\\007 the \\033[2J flag')\"";
  }
};

// The text is shown below the error, to copy, with its escape sequences
// made harmless: not one of their bytes reaches the terminal.
TEST_F(CreateTmuxWithoutTmp, TheFormsTextIsShownWhenNoFileCanKeepIt) {
  std::string err;
  const Reply boom = Reply::Json(500, R"({"code":"internal","message":"boom"})");
  ASSERT_NO_FATAL_FAILURE(SubmitFailing("POST", "/v1/ws/acme/projects/1/items", boom, &err));
  const std::string cause =
      "error: 500 internal: boom\nyour text could not be kept: open " + pane_->Dir() +
      "/plain/tavro-";
  const std::string shown =
      ".md: Not a directory\nhere it is, to copy:\nDemo item\n\n"
      "from \uFFFD]0;owned\uFFFD the \uFFFD[2J flag\n";
  EXPECT_TRUE(err.starts_with(cause) && err.ends_with(shown)) << err;
  EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
  EXPECT_EQ(err.find('\a'), std::string::npos) << err;
  EXPECT_EQ(pane_->File("plain"), "");
  EXPECT_EQ(Sent(service_, "POST", "/v1/ws/acme/projects/1/items").size(), 1u);
  pane_->ExpectModesRestored();
}

TEST_F(CreateTmux, CtrlCCancelsTheCreation) {
  ASSERT_TRUE(pane_->WaitForScreen("> ABC · Alpha")) << pane_->Screen() << pane_->File("err");
  pane_->SendKeys("C-c");
  EXPECT_EQ(pane_->WaitForStatus(), "1\n") << pane_->File("err");
  EXPECT_EQ(pane_->File("err"), "error: cancelled\n");
  EXPECT_EQ(pane_->File("out"), "");
  EXPECT_TRUE(Sent(service_, "POST", "/v1/ws/acme/projects/1/items").empty());
  pane_->ExpectModesRestored();
}

// `tavro new --ai` in a tmux pane: the question comes below the proposals,
// which stay in view, and each item is reported as it is made.
class AiTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is needed";
    Routes(service_);
    service_.On("POST", "/v1/ws/acme/items/from-text", Reply::Json(200, R"({"items":[
      {"title":"Crash on start","typeId":20,"priority":"high"},
      {"title":"Write it down","typeId":20,"priority":"low"}]})"));
    pane_ = std::make_unique<TmuxPane>(TAVRO_BUILD_DIR, "ai_tmux");
    const std::string& dir = pane_->Dir();
    ASSERT_TRUE(config::Save(dir + "/tavro/config.toml", SignedIn(service_)));
    pane_->Run({"export XDG_CONFIG_HOME='" + dir + "' HOME='" + dir + "'",
                "export TAVRO_TOKEN=tok TAVRO_SERVER= TAVRO_WS=", "clear"},
               std::string(TAVRO_BUILD_DIR) + "/tavro new --ai 'the app crashes' 2> err");
  }

  FakeService service_;
  std::unique_ptr<TmuxPane> pane_;
};

TEST_F(AiTmux, TheQuestionComesBelowTheProposals) {
  ASSERT_TRUE(pane_->WaitForScreen("ABC: create 2 items?")) << pane_->Screen() << pane_->File("err");
  const std::string asking = pane_->Screen();
  const auto first = asking.find("1. [TASK] Crash on start (high)");
  const auto second = asking.find("2. [TASK] Write it down (low)");
  ASSERT_NE(first, std::string::npos) << asking;
  ASSERT_NE(second, std::string::npos) << asking;
  EXPECT_LT(second, asking.find("ABC: create 2 items?")) << asking;
  pane_->SendKeys("Enter");
  EXPECT_EQ(pane_->WaitForStatus(), "0\n") << pane_->File("err");
  ASSERT_TRUE(pane_->WaitForScreen("Created ABC-50 Demo item")) << pane_->Screen();
  const std::string done = pane_->Screen();
  EXPECT_NE(done.find("1. [TASK] Crash on start (high)"), std::string::npos) << done;
  // The question's last frame stays once, above what came after it.
  const auto question = done.find("ABC: create 2 items?");
  EXPECT_LT(question, done.find("Created ABC-50 Demo item")) << done;
  EXPECT_EQ(done.find("ABC: create 2 items?", question + 1), std::string::npos) << done;
  EXPECT_EQ(Sent(service_, "POST", "/v1/ws/acme/projects/1/items").size(), 2u);
  pane_->ExpectModesRestored();
}

}  // namespace
}  // namespace tavro
