// ls, show, open and branch of the real tavro program against the fake
// service, with a private HOME, a fake browser opener and real git.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "term/text.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_service.h"
#include "tests/support/files.h"
#include "tests/support/program_home.h"
#include "tests/support/run_program.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using testing::Reply;

using testing::Outcome;
using testing::ReadFile;
using testing::WriteFile;

class ItemsCli : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testing::MakeHome("items");
    fs::create_directories(home_ / "bin");
    fs::create_directories(home_ / "work");
    env_ = testing::HomeEnv(home_);
    env_["TZ"] = "America/New_York";
    testing::SignInToAcme(home_, service_.URL() + "/v1", "web", "Ada");
    service_.On("GET", "/v1/ws/acme/projects",
                Reply::Json(200, R"({"projects":[{"code":"WEB","id":1},{"code":"OPS","id":2}]})"));
    service_.On("GET", "/v1/ws/acme/items/WEB-12", Reply::Json(200, R"({"code":"WEB-12",
      "title":"Çalışma alanı seçimi düzelt","projectCode":"WEB","typeName":"Task",
      "stateLabel":"Todo","priority":"low","description":"  One\n\ttwo  "})"));
    service_.On("GET", "/v1/ws/acme/items/WEB-12/comments", Reply::Json(200, R"({"comments":[
      {"authorName":"Bob","createdAt":"2024-01-15T03:30:00+01:00","body":"ok"},
      {"authorName":"Eve","deleted":true,"body":"x"}]})"));
    service_.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
  }
  void TearDown() override { fs::remove_all(home_); }

  Outcome Run(std::vector<std::string> args, const fs::path& dir = {}) {
    return testing::RunProgram({.program = std::string(TAVRO_BUILD_DIR) + "/tavro",
                                .args = std::move(args),
                                .env = env_,
                                .cwd = dir.empty() ? home_ / "work" : dir,
                                .scratch = home_});
  }

  void Git(const std::string& words) {
    ASSERT_EQ(std::system(("cd " + (home_ / "work").string() +
                           " && git -c user.name=T -c user.email=t@example.com " + words +
                           " >/dev/null 2>&1")
                              .c_str()),
              0)
        << words;
  }

  // Runs `tavro <words>` from a shell with `redirect` applied to its
  // output and its error stream in home_/err; its exit status, -1 when it
  // did not exit.
  int InShell(const std::string& words, const std::string& redirect) {
    const std::string line = "cd " + (home_ / "work").string() + " && env -i " +
                             testing::ShellAssignments(env_) + " " + TAVRO_BUILD_DIR + "/tavro " +
                             words + " " + redirect + " 2>" + (home_ / "err").string();
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path home_;
  std::map<std::string, std::string> env_;
  testing::FakeService service_;
};

TEST_F(ItemsCli, ShowInTheLocalZone) {
  Outcome o = Run({"show", "web-12"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "WEB-12  Çalışma alanı seçimi düzelt\n"
            "  Project   WEB\n  Type      Task\n  State     Todo\n  Priority  low\n"
            "\n  One\n  \ttwo\n"
            "\n\u2014 Bob, 2024-01-14 21:30\n  ok\n");
}

// Output that cannot be written fails the command instead of passing for
// a success.
TEST_F(ItemsCli, AFullDeviceIsAWriteError) {
  service_.On("POST", "/v1/ws/acme/items/query", Reply::Json(200, R"({"total":1,"items":[
    {"code":"WEB-1","stateName":"Todo","priority":"urgent","title":"A"}]})"));
  for (const std::string words : {"show WEB-12", "ls", "--json ls", "--json show WEB-12"}) {
    EXPECT_EQ(InShell(words, ">/dev/full"), 1) << words;
    EXPECT_EQ(ReadFile(home_ / "err"), "error: write error\n") << words;
  }
}

// Started with its output closed, a command fails as on a full device: what
// it changed stays changed, but the user learns that its report (the new
// item's code) went nowhere.
TEST_F(ItemsCli, AClosedOutputIsAWriteError) {
  service_.On("POST", "/v1/ws/acme/items/query", Reply::Json(200, R"({"total":1,"items":[
    {"code":"WEB-1","stateName":"Todo","priority":"urgent","title":"A"}]})"));
  service_.On("GET", "/v1/ws/acme/projects/1/types", Reply::Json(200, R"({"types":[
    {"id":20,"code":"TASK","isActive":true,"initialStateId":200}]})"));
  service_.On("POST", "/v1/ws/acme/projects/1/items",
              Reply::Json(201, R"({"id":50,"code":"WEB-50","title":"X"})"));
  service_.On("PATCH", "/v1/ws/acme/items/WEB-12",
              Reply::Json(200, R"({"code":"WEB-12","title":"x"})"));
  const struct {
    std::string words;
    std::string change;  // the request that must still have been sent
  } cases[] = {
      {"ls", ""},
      {"--json ls", ""},
      {"version", ""},
      {"new X", "POST /v1/ws/acme/projects/1/items"},
      {"edit WEB-12 --title x", "PATCH /v1/ws/acme/items/WEB-12"},
  };
  for (const auto& c : cases) {
    service_.ClearRequests();
    EXPECT_EQ(InShell(c.words, ">&-"), 1) << c.words;
    EXPECT_EQ(ReadFile(home_ / "err"), "error: write error\n") << c.words;
    if (c.change.empty()) continue;
    bool sent = false;
    for (const auto& r : service_.Requests()) sent |= r.method + " " + r.path == c.change;
    EXPECT_TRUE(sent) << c.words;
  }
}

// A reader that has gone (`tavro show WEB-12 | head -3`) ends every
// command as it ends ls: by SIGPIPE, without a word.
TEST_F(ItemsCli, AReaderThatHasGoneEndsTheCommandQuietly) {
  service_.On("POST", "/v1/ws/acme/items/query", Reply::Json(200, R"({"total":1,"items":[
    {"code":"WEB-1","stateName":"Todo","priority":"urgent","title":"A"}]})"));
  service_.On("GET", "/v1/ws/acme", Reply::Json(200, R"({"slug":"acme","name":"Acme"})"));
  const std::vector<std::vector<std::string>> lines = {
      {"show", "WEB-12"}, {"--json", "show", "WEB-12"}, {"ls"}, {"--json", "ls"},
      {"version"},        {"--help"},                   {"whoami"}};
  for (const auto& line : lines) {
    SCOPED_TRACE(line.front() + " " + line.back());
    Outcome o = testing::RunProgram({.program = std::string(TAVRO_BUILD_DIR) + "/tavro",
                                     .args = line,
                                     .env = env_,
                                     .cwd = home_ / "work",
                                     .scratch = home_,
                                     .output_reader_gone = true});
    EXPECT_EQ(o.signal, SIGPIPE) << o.status;
    EXPECT_EQ(o.err, "");
  }
}

TEST_F(ItemsCli, ShowJsonRoundTrip) {
  Outcome o = Run({"--json", "item", "show", "WEB-12"});
  EXPECT_EQ(o.status, 0) << o.err;
  ASSERT_TRUE(o.out.starts_with(R"({"comments":[{)")) << o.out;
  EXPECT_NE(o.out.find(R"("createdAt":"2024-01-15T03:30:00+01:00","deleted":false)"),
            std::string::npos);
  EXPECT_NE(o.out.find(R"("description":"  One\n\ttwo  ")"), std::string::npos);
}

TEST_F(ItemsCli, LsLimitsAndDiagnostics) {
  service_.On("POST", "/v1/ws/acme/items/query", Reply::Json(200, R"({"total":7,"items":[
    {"code":"WEB-1","stateName":"Todo","priority":"urgent","title":"A"}]})"));
  Outcome o = Run({"item", "list", "--limit", "1", "-p", "ops", "owner:@me", "-category:done"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "CODE   STATE  PRIORITY  OWNER  TITLE\n"
            "WEB-1  Todo   urgent           A\n"
            "1 of 7 shown (--limit)\n");
  auto reqs = service_.Requests();
  EXPECT_NE(reqs.back().body.find(R"("limit":1,"offset":0,"projectId":2,)"
                                  R"("query":"owner:@me -category:done")"),
            std::string::npos)
      << reqs.back().body;

  service_.On("POST", "/v1/ws/acme/items/query", Reply::Json(200, R"({"diags":[
    {"severity":"error","code":"badField","data":{"field":"foo"},"pos":{"start":6,"end":11}}]})"));
  o = Run({"ls", "--", "-bad:1"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "error: TQL 6:11 badField map[field:foo]\n");
  EXPECT_EQ(o.out, "");
}

// An error answer reads as the service's error whatever its data holds,
// each value in its plain text form, keys in order.
TEST_F(ItemsCli, ErrorAnswersWithDataOfAnyKind) {
  service_.On("POST", "/v1/ws/acme/items/query",
              Reply::Json(422, R"({"code":"invalid_input","message":"Bad query","data":{)"
                               R"("limit":1000000,"strict":true,"fields":["a","b"],)"
                               R"("range":{"min":1,"max":0.000015},"hint":null,"why":"too wide"}})"));
  service_.On("GET", "/v1/ws/acme/items/WEB-12",
              Reply::Json(404, R"({"code":"not_found","message":"No item","data":{"id":12}})"));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"ls"},
       "error: 422 invalid_input: Bad query\n  fields: [a b]\n  hint: <nil>\n  limit: 1e+06\n"
       "  range: map[max:1.5e-05 min:1]\n  strict: true\n  why: too wide\n"},
      {{"show", "WEB-12"}, "error: 404 not_found: No item\n  id: 12\n"},
  };
  for (const Case& c : cases) {
    Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 1) << c.args[0];
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
  }
}

// Columns line up on the terminal, counted in cells: a wide character takes
// two, a combining mark none.
TEST_F(ItemsCli, LsAlignsColumnsByDisplayWidth) {
  service_.On("POST", "/v1/ws/acme/items/query", Reply::Json(200, R"({"total":3,"items":[
    {"code":"WEB-1","stateName":"進行中","priority":"high","ownerName":"李雷","title":"登录页面崩溃"},
    {"code":"WEB-2","stateName":"Todo","priority":"low","ownerName":"Zoe\u0308","title":"Café"},
    {"code":"WEB-3","stateName":"Done","priority":"urgent","ownerName":"Ada","title":"Plain"}]})"));
  Outcome o = Run({"ls"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "CODE   STATE   PRIORITY  OWNER  TITLE\n"
            "WEB-1  進行中  high      李雷   登录页面崩溃\n"
            "WEB-2  Todo    low       Zoe\u0308    Café\n"
            "WEB-3  Done    urgent    Ada    Plain\n");
  // Every column starts in the same cell on every line.
  std::istringstream lines(o.out);
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    std::vector<int> cells;
    for (std::size_t at = 0;
         (at = line.find_first_not_of(' ', line.find("  ", at))) != std::string::npos;)
      cells.push_back(term::DisplayWidth(line.substr(0, at)));
    EXPECT_EQ(cells, (std::vector<int>{7, 15, 25, 32}));
  }
}

TEST_F(ItemsCli, OpenThroughTheDesktopOpener) {
  testing::WriteStub(home_, "xdg-open",
                     "#!/bin/sh\necho \"$1\" > " + (home_ / "opened").string() + "\n");
  Outcome o = Run({"open", "web-12"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  // The opener runs on its own; the bound only ends a broken run.
  (void)testing::Eventually([&] { return !ReadFile(home_ / "opened").empty(); });
  EXPECT_EQ(ReadFile(home_ / "opened"), "https://app.example/w/acme/items/WEB-12\n");
}

// An opener that fails at once opened no browser (xdg-open without a
// display ends with 3): the address is printed for the user to open
// elsewhere, and the command succeeds. One that ended well, or is still
// running after its grace, handed the address on.
TEST_F(ItemsCli, OpenPrintsTheAddressWhenTheOpenerFails) {
  const struct {
    const char* opener;
    const char* out;
  } cases[] = {
      {"exit 3", "https://app.example/w/acme/items/WEB-12\n"},
      {"kill -9 $$", "https://app.example/w/acme/items/WEB-12\n"},
      {"exit 0", ""},
      {"exec sleep 5", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opener);
    testing::WriteStub(home_, "xdg-open", "#!/bin/sh\n" + std::string(c.opener) + "\n");
    Outcome o = Run({"open", "web-12"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, "");
  }
}

// Only git's first line of error output is shown, on the error line, and
// neutralised like any text from outside.
TEST_F(ItemsCli, GitsReasonIsOneNeutralLine) {
  testing::WriteStub(
      home_, "git",
      "#!/bin/sh\nprintf '\\n  fatal: \\033]0;owned\\007bad\\tname\\r\\nhint: more\\n' >&2\n"
      "exit 128\n");
  Outcome o = Run({"branch", "web-12"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "error: git switch -c web-12-calisma-alani-secimi-duzelt: exit status 128: "
            "fatal: \uFFFD]0;owned\uFFFDbad name\n");

  // A git that fails without a word leaves the status alone.
  testing::WriteStub(home_, "git", "#!/bin/sh\nexit 3\n");
  o = Run({"branch", "web-12"});
  EXPECT_EQ(o.err, "error: git switch -c web-12-calisma-alani-secimi-duzelt: exit status 3\n");
}

// A value that the service added after this program was built shows as it
// came, never as a key of the catalogue.
TEST_F(ItemsCli, AnUnknownPriorityShowsAsItself) {
  service_.On("GET", "/v1/ws/acme/items/WEB-12", Reply::Json(200, R"({"code":"WEB-12",
      "title":"T","projectCode":"WEB","stateLabel":"Todo","priority":"extreme"})"));
  service_.On("POST", "/v1/ws/acme/items/query", Reply::Json(200, R"({"total":1,"items":[
    {"code":"WEB-1","stateName":"Todo","priority":"extreme","title":"A"}]})"));
  Outcome o = Run({"ls"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "CODE   STATE  PRIORITY  OWNER  TITLE\nWEB-1  Todo   extreme          A\n");
  o = Run({"show", "WEB-12"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("\n  Priority  extreme\n"), std::string::npos) << o.out;
}

TEST_F(ItemsCli, BranchInARealRepository) {
  Outcome o = Run({"branch", "--print", "web-12"});
  EXPECT_EQ(o.out, "web-12-calisma-alani-secimi-duzelt\n");

  o = Run({"branch", "web-12"});  // outside a working copy: git says so
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "error: git switch -c web-12-calisma-alani-secimi-duzelt: exit status 128: "
            "fatal: not a git repository (or any of the parent directories): .git\n");

  Git("init -q -b main");
  Git("commit -q --allow-empty -m start");
  o = Run({"branch", "web-12"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "on branch web-12-calisma-alani-secimi-duzelt\n");
  Git("switch -q main");
  o = Run({"branch", "WEB-12"});  // the branch exists now
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "on branch web-12-calisma-alani-secimi-duzelt\n");

  // On the item's branch the code can be left out.
  o = Run({"show"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(o.out.starts_with("WEB-12  ")) << o.out;
}

// On an item's branch a first word not of a code's form was meant as a
// code: a command that takes the code alone refuses it, and any word after
// a code, by name and before anything is sent, rather than acting on the
// branch's item; so does check for a first word of two that is not a
// number. A command whose further words are its text keeps them, but for a
// first word that reads as a mistyped code: a comment cannot be taken back.
TEST_F(ItemsCli, OnTheBranchAWordACommandWouldNotReadIsRefused) {
  Git("init -q -b web-12-fix-workspace-selection");
  Git("commit -q --allow-empty -m start");
  testing::WriteStub(home_, "xdg-open", "#!/bin/sh\nexit 0\n");
  service_.On("POST", "/v1/ws/acme/items/WEB-12/comments", Reply::Json(201, "{}"));
  const struct {
    std::vector<std::string> words;
    const char* err;
  } cases[] = {
      {{"edit", "WEB9", "--priority", "urgent"}, "error: WEB9 is not an item code\n"},
      {{"item", "edit", "--title", "T", "web-9x"}, "error: web-9x is not an item code\n"},
      {{"show", "WEB-9x"}, "error: WEB-9x is not an item code\n"},
      {{"open", "WEB9"}, "error: WEB9 is not an item code\n"},
      {{"branch", "--print", "WEB9"}, "error: WEB9 is not an item code\n"},
      {{"show", "WEB-9", "WEB-12"},
       "error: WEB-12 is a word too many: give the item's code alone\n"},
      {{"open", "web-12", "x\ty"}, "error: x y is a word too many: give the item's code alone\n"},
      {{"check", "WEB9", "2"}, "error: WEB9 is not an item code\n"},
      {{"comment", "WEB9", "looks", "good"},
       "error: WEB9 is not an item code: to comment on WEB-12 with a text that begins with it, "
       "give the code first (tavro comment WEB-12 WEB9 \u2026)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.front() + " " + c.words.back());
    service_.ClearRequests();
    Outcome o = Run(c.words);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.err);
    EXPECT_TRUE(service_.Requests().empty()) << "nothing is sent";
  }

  for (const auto& [words, body] :
       {std::pair<std::vector<std::string>, std::string>{{"comment", "Looks", "good"}, "Looks good"},
        {{"comment", "WEB-12", "WEB9", "looks", "good"}, "WEB9 looks good"}}) {
    Outcome o = Run(words);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Commented on WEB-12\n");
    const auto sent = service_.Requests();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().body, R"({"body":")" + body + R"(","parentId":null})");
  }
}

}  // namespace
}  // namespace tavro
