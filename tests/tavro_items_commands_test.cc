// ls, show, open and branch run through the parser against the loopback
// service, with the actions of the environment replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_io.h"
#include "cli/cli.h"
#include "cmd/tavro/item/branch.h"
#include "cmd/tavro/item/items.h"
#include "tests/support/work_session.h"

namespace tavro::cmd {
namespace {

using testing::Reply;

// Fixture that runs the item commands with an ItemEnv whose git and browser actions only record
// their arguments into the fields below, so each test can steer them and then check what the
// commands asked for.
class ItemCommands : public testing::SignedInCommandTest {
 protected:
  void SetUp() override {
    SignedInCommandTest::SetUp();
  }

  // The environment is built again on each Run, and its lambdas capture this, so they read the
  // fields as the test has set them at that moment.
  ItemEnv Env() {
    return ItemEnv{
        .connected = [](const cli::Invocation&) -> Result<std::unique_ptr<work::Session>> {
          auto s = work::Session::Load("", "");
          if (!s) return Fail(s.error());
          if (auto st = (*s)->Connect(); !st) return Fail(st.error());
          return std::move(*s);
        },
        .git = [this](const std::vector<std::string>& args) -> Result<std::string> {
          git_calls.push_back(args);
          // rev-parse returns `branch`, which can hold a failure. Every other git call fails while
          // switch_fails is above zero and decrements it, so switch_fails = 1 makes the first
          // switch fail and the next one succeed.
          if (args[0] == "rev-parse") return branch;
          if (switch_fails > 0) {
            --switch_fails;
            return Fail("exit status 128");
          }
          return std::string();
        },
        .open = [this](std::string_view url) -> Status {
          // The address is recorded before the failure, so a test sees what would have been opened
          // even when no browser is there.
          opened.emplace_back(url);
          if (!browser) return Fail("no browser");
          return {};
        },
    };
  }

  // Runs `tavro <words>`; the output, or the error's text after "error: ".
  std::string Run(std::vector<std::string> words) {
    const ItemEnv env = Env();
    // The root takes only the bool --json flag, which is why `--json` can also come before the
    // subcommand, as in `tavro --json ls`.
    cli::Command root{
        .name = "tavro",
        .flags = {cli::Flag{.kind = cli::FlagKind::kBool, .name = "json"}},
        .commands = {LsCommand(env), ShowCommand(env), OpenCommand(env), BranchCommand(env)},
    };
    words.insert(words.begin(), "tavro");
    io::StringReader in("");
    io::StringWriter out, err;
    auto r = cli::Run(Context::Background(), root, words, {in, out, err});
    // Output written before a failure is kept ahead of the error text.
    if (!r) return out.str() + "error: " + r.error().Text();
    return out.str();
  }

  std::vector<testing::RecordedRequest> Queries() { return Sent("POST", "/v1/ws/acme/items/query"); }

  // A Result rather than a string, so a test can make rev-parse fail.
  Result<std::string> branch = std::string("main");
  int switch_fails = 0;
  bool browser = true;
  std::vector<std::vector<std::string>> git_calls;
  std::vector<std::string> opened;
};

// The reply claims a total of 5 but carries two rows, so `ls --limit 2` ends with the line "2 of 5
// shown".
constexpr const char* kFiveRows = R"({"total":5,"items":[
  {"code":"ABC-1","stateName":"Todo","priority":"high","ownerName":"Ada Lovelace","title":"First"},
  {"code":"ABC-22","stateName":"In progress","priority":"none","title":"Second"}]})";

TEST_F(ItemCommands, LsWritesTheTableAndTheTruncationLine) {
  service.On("POST", "/v1/ws/acme/items/query", Reply::Json(200, kFiveRows));
  EXPECT_EQ(Run({"ls", "--limit", "2"}),
            "CODE    STATE        PRIORITY  OWNER         TITLE\n"
            "ABC-1   Todo         high      Ada Lovelace  First\n"
            "ABC-22  In progress  none                    Second\n"
            "2 of 5 shown (--limit)\n");
  auto q = Queries();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_NE(q[0].body.find(R"("limit":2,)"), std::string::npos) << q[0].body;
  // Without -p or --all the body carries projectId 1 and an empty query.
  EXPECT_NE(q[0].body.find(R"("projectId":1,"query":"",)"), std::string::npos) << q[0].body;
}

TEST_F(ItemCommands, LsQueryTextAndProject) {
  service.On("POST", "/v1/ws/acme/items/query", Reply::Json(200, R"({"total":0,"items":[]})"));
  // The words after ls are joined with single spaces, and empty words are kept: " a ", "" and "b "
  // give " a " + " " + "" + " " + "b " = " a   b ". Once query text has started, a later --all is
  // part of the text; alone, it sends a null projectId.
  const struct {
    std::vector<std::string> words;
    const char* body_part;
  } cases[] = {
      {{"ls", "owner:@me", "-category:done", "--all"},
       R"("projectId":1,"query":"owner:@me -category:done --all",)"},
      {{"ls", "--all"}, R"("projectId":null,"query":"",)"},
      {{"ls", "-p", "xyz", "--all"}, R"("projectId":2,"query":"",)"},
      {{"ls", "--", "-category:done"}, R"("projectId":1,"query":"-category:done",)"},
      {{"ls", " a ", "", "b "}, R"("query":" a   b ",)"},
  };
  for (const auto& c : cases) {
    // Requests are cleared before each case, so Queries sees only that run's request.
    service.ClearRequests();
    EXPECT_EQ(Run(c.words), "No items.\n");
    auto q = Queries();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_NE(q[0].body.find(c.body_part), std::string::npos) << q[0].body;
  }
  // Without "--", a leading "-category:done" is read as a flag, and the run fails.
  EXPECT_NE(Run({"ls", "-category:done"}).find("error: "), std::string::npos);
}

// A warning diagnostic is ignored. The error diagnostic fails the run even though rows came back,
// with --json as well, and a diagnostic without data still ends its text with a space.
TEST_F(ItemCommands, LsFailsOnlyOnAnErrorDiagnostic) {
  service.On("POST", "/v1/ws/acme/items/query", Reply::Json(200, R"({"total":1,"diags":[
    {"severity":"warning","code":"w","pos":{"start":0,"end":1}},
    {"severity":"error","code":"badField","pos":{"start":6,"end":11}}],
    "items":[{"code":"ABC-1"}]})"));
  EXPECT_EQ(Run({"ls", "owner:x"}), "error: TQL 6:11 badField ");
  EXPECT_EQ(Run({"--json", "ls"}), "error: TQL 6:11 badField ");
}

// With --json only the items array is written, on one line, with fields the reply left out written
// as null. A reply without items writes null in JSON and "No items." as text.
TEST_F(ItemCommands, LsJsonIsTheRowsOnly) {
  service.On("POST", "/v1/ws/acme/items/query", Reply::Json(200, kFiveRows));
  std::string out = Run({"ls", "--json"});
  ASSERT_TRUE(out.starts_with(R"([{"archivedAt":null,)")) << out;
  EXPECT_TRUE(out.ends_with("}]\n")) << out;
  EXPECT_EQ(out.find('\n'), out.size() - 1);
  service.On("POST", "/v1/ws/acme/items/query", Reply::Json(200, R"({"total":3})"));
  EXPECT_EQ(Run({"ls", "--json"}), "null\n");
  EXPECT_EQ(Run({"ls"}), "No items.\n");
}

// Serves item ABC-12 with one live and one deleted comment, and sets TZ so comment times are
// local: 2024-04-30T22:05:00Z shows as 2024-05-01 01:05, three hours ahead.
class ShowCommand : public ItemCommands {
 protected:
  void SetUp() override {
    ItemCommands::SetUp();
    service.On("GET", "/v1/ws/acme/items/ABC-12", Reply::Json(200, R"({
      "code":"ABC-12","title":"Fix the login page","projectCode":"ABC","typeName":"Bug",
      "stateLabel":"In progress","priority":"high","ownerName":"Ada","due":"2024-05-01",
      "labels":[{"name":"ui"},{"name":"auth"}],"checklist":{"done":1,"total":2},
      "description":"Steps:\n1. open\n2. fail"})"));
    service.On("GET", "/v1/ws/acme/items/ABC-12/comments", Reply::Json(200, R"({"comments":[
      {"authorName":"Bob","createdAt":"2024-04-30T22:05:00Z","body":"Seen it.\nTwice."},
      {"authorName":"Eve","deleted":true,"body":"gone"}]})"));
    env_.Set("TZ", "Europe/Istanbul");
    ::tzset();
  }
  void TearDown() override {
    // tzset runs again after the base TearDown, so later time conversions reread TZ instead of
    // keeping Istanbul.
    ItemCommands::TearDown();
    ::tzset();
  }
};

TEST_F(ShowCommand, Text) {
  // The lower-case code is upper-cased, the deleted comment from Eve is left out, and the
  // description and comment body are indented by two spaces.
  EXPECT_EQ(Run({"show", "abc-12"}),
            "ABC-12  Fix the login page\n"
            "  Project    ABC\n"
            "  Type       Bug\n"
            "  State      In progress\n"
            "  Priority   high\n"
            "  Owner      Ada\n"
            "  Due        2024-05-01\n"
            "  Labels     ui, auth\n"
            "  Checklist  1/2\n"
            "\n"
            "  Steps:\n"
            "  1. open\n"
            "  2. fail\n"
            "\n"
            "\u2014 Bob, 2024-05-01 01:05\n"
            "  Seen it.\n"
            "  Twice.\n");
}

TEST_F(ShowCommand, CodeFromTheBranch) {
  // The code is taken from the current branch name when none is given. When rev-parse fails, the
  // command asks for the code and sends no request.
  branch = std::string("feature/abc-12-fix-login");
  EXPECT_TRUE(Run({"show"}).starts_with("ABC-12  Fix"));
  branch = Fail("exit status 128");
  EXPECT_EQ(Run({"show"}), "error: give the item's code");
  EXPECT_TRUE(Sent("GET", "/v1/ws/acme/items/ab-1234567890").empty());
  Run({"show", "ab-1234567890"});
  EXPECT_EQ(Sent("GET", "/v1/ws/acme/items/AB-1234567890").size(), 1u)
      << "passed on, upper-cased by the session";
}

// The JSON is one object with comments and item keys. Comment fields missing from the reply come
// out with defaults, such as authorId 0.
TEST_F(ShowCommand, Json) {
  std::string out = Run({"show", "--json", "ABC-12"});
  ASSERT_TRUE(out.starts_with(R"({"comments":[{"authorId":0,"authorName":"Bob",)")) << out;
  EXPECT_NE(out.find(R"(],"item":{"ai":null,)"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("description":"Steps:\n1. open\n2. fail")"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("}}\n"));
}

TEST_F(ShowCommand, JsonKeepsALeftOutCommentListAsNull) {
  // A reply without a comment list gives "comments":null, not an empty array.
  service.On("GET", "/v1/ws/acme/items/ABC-12/comments", Reply::Json(200, "{}"));
  std::string out = Run({"show", "--json", "ABC-12"});
  EXPECT_TRUE(out.starts_with(R"({"comments":null,"item":{)")) << out;
}

TEST_F(ItemCommands, OpenGivesTheAddressToTheBrowser) {
  // The address joins appUrl, whose trailing slash is not doubled, with the workspace and the
  // upper-cased code. When the browser works nothing is printed; when it fails the address is
  // printed instead.
  service.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example/"})"));
  EXPECT_EQ(Run({"open", "abc-7"}), "");
  browser = false;
  // The code is one escaped segment of the address: nothing of it is raw.
  EXPECT_EQ(Run({"open", "x\x1b"}), "https://app.example/w/acme/items/x%1B\n");
  EXPECT_EQ(opened, (std::vector<std::string>{"https://app.example/w/acme/items/ABC-7",
                                              "https://app.example/w/acme/items/x%1B"}));
}

TEST_F(ItemCommands, BranchPrintSwitchAndCreate) {
  // The branch name is the lower-cased code plus the title reduced to ASCII words joined by
  // hyphens: "Naïve café — ½ price" becomes "naive-cafe-1-2-price". --print makes no git call.
  service.On("GET", "/v1/ws/acme/items/ABC-12",
             Reply::Json(200, R"({"code":"ABC-12","title":"Naïve café — ½ price"})"));
  EXPECT_EQ(Run({"branch", "--print", "abc-12"}), "abc-12-naive-cafe-1-2-price\n");
  EXPECT_TRUE(git_calls.empty());

  // With a code given, rev-parse is not run; the only git call is the switch.
  EXPECT_EQ(Run({"branch", "abc-12"}), "on branch abc-12-naive-cafe-1-2-price\n");
  ASSERT_EQ(git_calls.size(), 1u);
  EXPECT_EQ(git_calls[0], (std::vector<std::string>{"switch", "abc-12-naive-cafe-1-2-price"}));

  git_calls.clear();
  // The plain switch fails once, so the branch is created with switch -c, and git_calls[0] holds
  // the failed switch.
  switch_fails = 1;
  EXPECT_EQ(Run({"branch", "ABC-12"}), "on branch abc-12-naive-cafe-1-2-price\n");
  ASSERT_EQ(git_calls.size(), 2u);
  EXPECT_EQ(git_calls[1],
            (std::vector<std::string>{"switch", "-c", "abc-12-naive-cafe-1-2-price"}));

  // Both attempts fail, and the error names the create command with git's failure.
  switch_fails = 2;
  EXPECT_EQ(Run({"branch", "ABC-12"}),
            "error: git switch -c abc-12-naive-cafe-1-2-price: exit status 128");
}

TEST_F(ItemCommands, BranchRefusesANameThatGitWouldTakeForAnOption) {
  // An empty code and the title "-f  force" give "-f-force", with the two spaces making one
  // hyphen. A name starting with '-' is refused before git is called.
  service.On("GET", "/v1/ws/acme/items/ABC-12",
             Reply::Json(200, R"({"code":"","title":"-f  force"})"));
  EXPECT_EQ(Run({"branch", "abc-12"}), "error: refusing the branch name \"-f-force\"");
  EXPECT_TRUE(git_calls.empty());
}

}  // namespace
}  // namespace tavro::cmd
