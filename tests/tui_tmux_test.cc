// tavro-tui in a real terminal against the fake service: tmux runs the
// program, keys go in with send-keys, the screen comes back with
// capture-pane, the service records what was sent, and the terminal's
// modes must be the same after the program as before it.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <memory>
#include <string>

#include "config/config.h"
#include "tests/support/fake_service.h"
#include "tests/support/files.h"
#include "tests/support/tmux_pane.h"

namespace {

using tavro::testing::FakeService;
using tavro::testing::RecordedRequest;
using tavro::testing::Reply;
using tavro::testing::TmuxPane;

const char* kItem = R"({"code":"ABC-1","title":"Fix the login","projectCode":"ABC","projectId":1,
  "stateId":10,"stateLabel":"To do","priority":"high","typeName":"Task","description":"It fails."})";

class TuiTmux : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is needed";
    Routes();
    pane_ = std::make_unique<TmuxPane>(TAVRO_BUILD_DIR, "tui_tmux");
  }

  void Routes() {
    service_.On("GET", "/v1/ws/acme/projects", Reply::Json(200, R"({"projects":[
      {"id":1,"code":"ABC","name":"Alpha","status":"active"}]})"));
    service_.On("POST", "/v1/ws/acme/items/query", [](const RecordedRequest& r) {
      if (r.body.find("owner:@me") != std::string::npos)
        return Reply::Json(200, R"({"items":[{"code":"ABC-1","stateName":"To do","priority":"high",
          "title":"Fix the login","stateId":10}],"total":1})");
      if (r.body.find("bad query") != std::string::npos)
        return Reply::Json(200, R"({"items":[],"diags":[{"code":"E_FIELD","severity":"error",
          "pos":{"start":4,"end":9},"data":{"field":"query"}}]})");
      if (r.body.find("cycle 7") != std::string::npos)
        return Reply::Json(200, R"({"items":[{"code":"ABC-7","stateName":"Doing","priority":"low",
          "title":"In the sprint","stateId":11}]})");
      return Reply::Json(200, R"({"items":[{"code":"ABC-1","stateName":"To do","priority":"high",
        "title":"Fix the login","stateId":10},{"code":"ABC-2","stateName":"Doing","priority":"none",
        "title":"Second one","ownerName":"Bo","stateId":11}]})");
    });
    service_.On("GET", "/v1/ws/acme/items/ABC-1", Reply::Json(200, kItem));
    service_.On("GET", "/v1/ws/acme/items/ABC-1/comments",
                Reply::Json(200, R"({"comments":[{"authorName":"Bo","body":"First!"}]})"));
    service_.On("POST", "/v1/ws/acme/items/ABC-1/comments", Reply::Json(201, R"({"id":5})"));
    service_.On("GET", "/v1/ws/acme/items/ABC-2",
                Reply::Json(500, R"({"code":"boom","message":"it broke"})"));
    service_.On("GET", "/v1/ws/acme/projects/1/cycles/current", [this](const RecordedRequest&) {
      if (!cycle_) return Reply::Json(404, R"({"code":"not_found","message":"no cycle"})");
      return Reply::Json(200, R"({"done":3,"items":10,"id":4,"name":"Sprint 7","number":7,
        "start":"2030-01-06","end":"2030-01-19","status":"active"})");
    });
  }

  // Signed in to acme through TAVRO_TOKEN, or, with `signed_in` false,
  // with a configuration that has no workspace.
  void Start(bool signed_in = true, const std::string& flags = "") {
    pane_->Run(Setup(signed_in), Program(flags) + " 2> err");
  }

  // Writes the configuration; the shell lines that set the environment.
  std::vector<std::string> Setup(bool signed_in) {
    const std::string& dir = pane_->Dir();
    tavro::config::Config cfg;
    cfg.server = service_.URL() + "/v1";
    cfg.lang = "en";
    if (signed_in) {
      cfg.workspace = "acme";
      cfg.workspaces["acme"] = tavro::config::Workspace{
          .name = "Acme", .user_id = 42, .user_name = "Ada", .user_code = "ADA"};
    }
    EXPECT_TRUE(tavro::config::Save(dir + "/tavro/config.toml", cfg));
    return {"export XDG_CONFIG_HOME='" + dir + "' HOME='" + dir + "' TAVRO_SERVER= TAVRO_WS=",
            signed_in ? "export TAVRO_TOKEN=tok" : "unset TAVRO_TOKEN DBUS_SESSION_BUS_ADDRESS"};
  }

  // The program, leaving its process id in the file "pid".
  static std::string Program(const std::string& flags = "") {
    return "sh -c 'echo $$ > pid; exec " + std::string(TAVRO_BUILD_DIR) + "/tavro-tui " + flags +
           "'";
  }

  // `stty -a` as written to the file `name`, without the window's size.
  std::string Modes(const std::string& name) {
    std::string s = pane_->File(name);
    for (const char* field : {"rows ", "columns "})
      if (std::size_t at = s.find(field); at != std::string::npos)
        s.erase(at, s.find(';', at) - at);
    return s;
  }

  pid_t Pid() { return static_cast<pid_t>(std::stoi("0" + pane_->File("pid"))); }

  std::vector<RecordedRequest> Sent(const std::string& method, const std::string& path) {
    std::vector<RecordedRequest> out;
    for (auto& r : service_.Requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }

  void Quit() {
    pane_->SendKeys("q");
    EXPECT_EQ(pane_->WaitForStatus(), "0\n") << pane_->File("err");
    pane_->ExpectModesRestored();
    EXPECT_TRUE(pane_->WaitForScreen("Tavro ·", false))
        << "the alternate screen is gone: " << pane_->Screen();
  }

  FakeService service_;
  std::atomic<bool> cycle_{false};
  std::unique_ptr<TmuxPane> pane_;
};

TEST_F(TuiTmux, OpensAProjectAnItemAndSendsAComment) {
  Start();
  ASSERT_TRUE(pane_->WaitForScreen("Tavro · Acme · Ada")) << pane_->Screen() << pane_->File("err");
  ASSERT_TRUE(pane_->WaitForScreen("Fix the login")) << "My work: " << pane_->Screen();
  pane_->SendKeys("Tab");
  ASSERT_TRUE(pane_->WaitForScreen("Alpha")) << pane_->Screen();
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("ABC · Alpha")) << pane_->Screen();
  ASSERT_TRUE(pane_->WaitForScreen("Second one")) << pane_->Screen();
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("It fails.")) << pane_->Screen();
  EXPECT_TRUE(pane_->WaitForScreen("First!")) << "the comments: " << pane_->Screen();
  pane_->SendKeys("c");
  ASSERT_TRUE(pane_->WaitForScreen("Comment on ABC-1")) << pane_->Screen();
  pane_->SendText("Looks good, q?");
  pane_->SendKeys("C-s");
  ASSERT_TRUE(pane_->WaitForScreen("Commented on ABC-1")) << pane_->Screen();
  auto posted = Sent("POST", "/v1/ws/acme/items/ABC-1/comments");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].body, R"({"body":"Looks good, q?","parentId":null})");
  pane_->SendKeys("Escape");
  ASSERT_TRUE(pane_->WaitForScreen("ABC · Alpha")) << pane_->Screen();
  Quit();
}

TEST_F(TuiTmux, ASearchWithATqlErrorShowsIt) {
  Start();
  ASSERT_TRUE(pane_->WaitForScreen("Fix the login")) << pane_->Screen() << pane_->File("err");
  pane_->SendKeys("/");
  ASSERT_TRUE(pane_->WaitForScreen("TQL ›")) << pane_->Screen();
  pane_->SendText("bad query");
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("Search: bad query")) << pane_->Screen();
  EXPECT_TRUE(pane_->WaitForScreen("error: TQL 4:9 E_FIELD")) << pane_->Screen();
  Quit();
}

TEST_F(TuiTmux, TheCurrentCycleFoundAndNotFound) {
  Start();
  ASSERT_TRUE(pane_->WaitForScreen("Fix the login")) << pane_->Screen() << pane_->File("err");
  pane_->SendKeys("Tab Enter");
  ASSERT_TRUE(pane_->WaitForScreen("Second one")) << pane_->Screen();
  pane_->SendKeys("y");
  ASSERT_TRUE(pane_->WaitForScreen("ABC has no current cycle")) << pane_->Screen();
  cycle_ = true;
  pane_->SendKeys("y");
  ASSERT_TRUE(pane_->WaitForScreen("ABC · Sprint 7 (3/10 done)  2030-01-06 – 2030-01-19"))
      << pane_->Screen();
  ASSERT_TRUE(pane_->WaitForScreen("In the sprint")) << pane_->Screen();
  auto queries = Sent("POST", "/v1/ws/acme/items/query");
  EXPECT_NE(queries.back().body.find(R"("query":"cycle:\"cycle 7\"")"), std::string::npos)
      << queries.back().body;
  Quit();
}

TEST_F(TuiTmux, AServiceErrorShowsOnTheErrorLine) {
  Start();
  ASSERT_TRUE(pane_->WaitForScreen("Fix the login")) << pane_->Screen() << pane_->File("err");
  pane_->SendKeys("Tab Enter");
  ASSERT_TRUE(pane_->WaitForScreen("Second one")) << pane_->Screen();
  pane_->SendKeys("Down Enter");
  ASSERT_TRUE(pane_->WaitForScreen("error: 500 boom: it broke")) << pane_->Screen();
  pane_->SendKeys("Escape");
  ASSERT_TRUE(pane_->WaitForScreen("error:", false)) << "back clears it: " << pane_->Screen();
  Quit();
}

TEST_F(TuiTmux, SignsInOnThePlainTerminalFirst) {
  service_.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
  service_.On(
      "POST", "/v1/cli/token",
      Reply::Json(201, R"({"token":"tok-9","key":{"id":9,"expiresAt":"2031-02-03T04:05:06Z"},)"
                       R"("user":{"id":1,"name":"Ada","code":"ADA"},)"
                       R"("workspace":{"id":3,"name":"Gamma","slug":"gamma"}})"));
  service_.Fallback(
      [](const RecordedRequest&) { return Reply::Json(200, R"({"projects":[],"items":[]})"); });
  Start(false, "-no-browser");
  ASSERT_TRUE(pane_->WaitForScreen("Code:"))
      << "the prompt: " << pane_->Screen() << pane_->File("err");
  EXPECT_TRUE(pane_->WaitForScreen("https://app.example/cli/authorize")) << pane_->Screen();
  pane_->SendText("the-code");
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("Tavro · Gamma · Ada")) << pane_->Screen() << pane_->File("err");
  EXPECT_TRUE(pane_->WaitForScreen("Nothing open is yours.")) << pane_->Screen();
  Quit();
  EXPECT_TRUE(pane_->WaitForScreen("Signed in to Gamma as Ada (until 2031-02-03)."))
      << pane_->Screen();
  EXPECT_NE(pane_->File("err").find("No keychain here: the token is kept in"), std::string::npos)
      << "no keyring without a session bus: " << pane_->File("err");
  auto token = Sent("POST", "/v1/cli/token");
  ASSERT_EQ(token.size(), 1u);
  EXPECT_NE(token[0].body.find("the-code"), std::string::npos);
}

TEST_F(TuiTmux, TerminationAndCrashesRestoreTheTerminal) {
  for (auto [sig, status] : {std::pair<int, std::string>{SIGTERM, "143\n"},
                             std::pair<int, std::string>{SIGSEGV, "139\n"}}) {
    SCOPED_TRACE(sig);
    pane_ = std::make_unique<TmuxPane>(TAVRO_BUILD_DIR, "tui_tmux");
    Start();
    ASSERT_TRUE(pane_->WaitForScreen("Fix the login")) << pane_->Screen() << pane_->File("err");
    ASSERT_GT(Pid(), 0);
    ASSERT_EQ(::kill(Pid(), sig), 0);
    const std::string got = pane_->WaitForStatus();
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's own fault handler, which the crash goes on to, ends
    // the program its way.
    if (sig == SIGSEGV) status = got == "0\n" || got == "none" ? "a failure" : got;
#endif
    EXPECT_EQ(got, status) << pane_->File("err");
    pane_->ExpectModesRestored();
    EXPECT_TRUE(pane_->WaitForScreen("Tavro ·", false)) << pane_->Screen();
  }
}

// In an interactive shell with job control, as a user has it: a suspend
// gives the shell back its terminal, and the job brought back redraws.
TEST_F(TuiTmux, SuspendAndResumeRedrawCleanly) {
  pane_->Run(Setup(true), "bash --norc --noprofile -i");
  // The shell's own child is the program, so the shell sees it stop.
  tavro::testing::WriteFile(pane_->Dir() + "/tui.sh",
                            "echo $$ > pid; exec " + std::string(TAVRO_BUILD_DIR) + "/tavro-tui\n");
  pane_->SendText("stty -a > m1; sh tui.sh 2> err; stty -a > t; mv t m2");
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("Fix the login")) << pane_->Screen() << pane_->File("err");
  ASSERT_GT(Pid(), 0);
  ASSERT_EQ(::kill(Pid(), SIGTSTP), 0);
  ASSERT_TRUE(pane_->WaitForFile("m2"))
      << "the shell goes on once the job stops: " << pane_->Screen();
  EXPECT_EQ(Modes("m2"), Modes("m1")) << "the terminal is the shell's while the job is stopped";
  EXPECT_TRUE(pane_->WaitForScreen("Tavro ·", false)) << pane_->Screen();
  pane_->SendText("fg");
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("Tavro · Acme · Ada")) << "redrawn: " << pane_->Screen();
  EXPECT_TRUE(pane_->WaitForScreen("Fix the login")) << pane_->Screen();
  pane_->SendKeys("Tab");
  EXPECT_TRUE(pane_->WaitForScreen("Alpha")) << "keys work again: " << pane_->Screen();
  pane_->SendKeys("q");
  ASSERT_TRUE(pane_->WaitForScreen("Tavro ·", false)) << pane_->Screen();
  pane_->SendText("stty -a > t; mv t m3");
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForFile("m3"));
  EXPECT_EQ(Modes("m3"), Modes("m1"));
}

}  // namespace
