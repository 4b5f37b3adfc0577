// tavro-tui in a real terminal against the fake service (the fixture is in
// tests/support/tui_tmux.h): start-up, sign-in, loading and the ways out,
// with the terminal's modes the same after the program as before it.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/descriptors.h"
#include "tests/support/files.h"
#include "tests/support/tui_tmux.h"

namespace {

using tavro::testing::RecordedRequest;
using tavro::testing::Reply;
using tavro::testing::TmuxPane;
using tavro::testing::TuiTmux;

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

// A service that keeps its connections, so that the program holds them.
class TuiTmuxKeptConnections : public TuiTmux {
 protected:
  TuiTmuxKeptConnections() : TuiTmux({.keep_connections = true}) {}
};

// The browser key's opener holds the terminal's streams and nothing of the
// program's, though its requests have left connections to the service open.
TEST_F(TuiTmuxKeptConnections, TheBrowserKeysOpenerHasItsStandardStreamsAlone) {
  service_.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
  StartWithOpener(tavro::testing::ListDescriptors(pane_->Dir() + "/fds"));
  ASSERT_TRUE(pane_->WaitForScreen("Fix the login")) << pane_->Screen() << pane_->File("err");
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("It fails.")) << pane_->Screen();
  pane_->SendKeys("o");
  ASSERT_TRUE(pane_->WaitForFile("fds")) << pane_->Screen();
  EXPECT_EQ(pane_->File("fds"), tavro::testing::kStandardStreamsOnly);
  Quit();
}

// Where the opener fails at once (xdg-open without a display), the item's
// address shows on the status line instead.
TEST_F(TuiTmux, TheBrowserKeyShowsTheAddressWhenTheOpenerFails) {
  service_.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
  StartWithOpener("exit 3\n");
  ASSERT_TRUE(pane_->WaitForScreen("Fix the login")) << pane_->Screen() << pane_->File("err");
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("It fails.")) << pane_->Screen();
  pane_->SendKeys("o");
  EXPECT_TRUE(pane_->WaitForScreen("https://app.example/w/acme/items/ABC-1")) << pane_->Screen();
  Quit();
}

TEST_F(TuiTmux, ASearchWithATqlErrorShowsIt) {
  ASSERT_NO_FATAL_FAILURE(Started());
  pane_->SendKeys("/");
  ASSERT_TRUE(pane_->WaitForScreen("TQL ›")) << pane_->Screen();
  pane_->SendText("bad query");
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("Search: bad query")) << pane_->Screen();
  EXPECT_TRUE(pane_->WaitForScreen("error: TQL 4:9 E_FIELD")) << pane_->Screen();
  Quit();
}

// A diagnostic's code is one line of the service's, whatever it holds: the
// error line shows it on one, as tavro ls does, and forges no row.
TEST_F(TuiTmux, ATqlDiagnosticWithLineBreaksIsOneLine) {
  service_.On("POST", "/v1/ws/acme/items/query", Reply::Json(200, R"({"items":[],"diags":[
    {"code":"ZDia\n│ FORGED-ROW │\nend","severity":"error","pos":{"start":1,"end":2}}]})"));
  Start();
  ASSERT_TRUE(pane_->WaitForScreen("Tavro · Acme · Ada")) << pane_->Screen() << pane_->File("err");
  pane_->SendKeys("/");
  ASSERT_TRUE(pane_->WaitForScreen("TQL ›")) << pane_->Screen();
  pane_->SendText("x");
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("error: TQL 1:2 ZDia │ FORGED-ROW │ end")) << pane_->Screen();
  EXPECT_EQ(pane_->Screen().find("\n│ FORGED-ROW"), std::string::npos) << pane_->Screen();
  Quit();
}

// A search the service refuses, made after a project's items were shown,
// shows none of them under its title.
TEST_F(TuiTmux, ARefusedSearchShowsNoRowOfTheListBefore) {
  ASSERT_NO_FATAL_FAILURE(OnProject());
  pane_->SendKeys("Escape");
  ASSERT_TRUE(pane_->WaitForScreen("ABC · Alpha", false)) << pane_->Screen();
  pane_->SendKeys("/");
  ASSERT_TRUE(pane_->WaitForScreen("TQL ›")) << pane_->Screen();
  pane_->SendText("bad query");
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("error: TQL 4:9 E_FIELD")) << pane_->Screen();
  const std::string screen = pane_->Screen();
  EXPECT_NE(screen.find("Search: bad query"), std::string::npos) << screen;
  for (const char* row : {"ABC-1", "ABC-2", "Fix the login", "Second one"})
    EXPECT_EQ(screen.find(row), std::string::npos) << row << "\n" << screen;
  Quit();
}

// My work says "Loading…" while its first load runs and, when the load
// failed, shows the error without saying that nothing is the user's; once
// an answer tells so, it does.
TEST_F(TuiTmux, MyWorkClaimsNoEmptyListItDoesNotKnow) {
  // The answer is held until the test lets it go (or ends); the flag is
  // shared with the service's threads, which may outlive this body.
  std::promise<void> answer;
  auto fail = std::make_shared<std::atomic<bool>>(true);
  service_.On("POST", "/v1/ws/acme/items/query",
              [answered = answer.get_future().share(), fail](const RecordedRequest&) {
                answered.wait();
                if (*fail)
                  return Reply::Json(
                      401, R"({"code":"unauthorized","message":"the token has expired"})");
                return Reply::Json(200, R"({"items":[],"total":0})");
              });
  Start();
  ASSERT_TRUE(pane_->WaitForScreen("Tavro · Acme · Ada")) << pane_->Screen() << pane_->File("err");
  EXPECT_TRUE(pane_->WaitForScreen("Loading…")) << pane_->Screen();
  EXPECT_EQ(pane_->Screen().find("Nothing open is yours."), std::string::npos) << pane_->Screen();
  answer.set_value();
  ASSERT_TRUE(pane_->WaitForScreen("error: 401 unauthorized: the token has expired"))
      << pane_->Screen();
  EXPECT_TRUE(pane_->WaitForScreen("Loading…", false)) << pane_->Screen();
  EXPECT_EQ(pane_->Screen().find("Nothing open is yours."), std::string::npos) << pane_->Screen();
  *fail = false;
  pane_->SendKeys("r");
  EXPECT_TRUE(pane_->WaitForScreen("Nothing open is yours."))
      << "an answer says so: " << pane_->Screen();
  Quit();
}

// A tab in the service's text reaches the terminal as a blank.
TEST_F(TuiTmux, ATabInAProjectsNameIsDrawnAsABlank) {
  service_.On("GET", "/v1/ws/acme/projects", Reply::Json(200, R"({"projects":[
    {"id":1,"code":"ABC","name":"Alpha\tOne","status":"active"}]})"));
  ASSERT_NO_FATAL_FAILURE(Started());
  pane_->SendKeys("Tab");
  ASSERT_TRUE(pane_->WaitForScreen("Alpha One")) << pane_->Screen();
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("ABC · Alpha One")) << pane_->Screen();
  EXPECT_EQ(pane_->Screen().find("\uFFFD"), std::string::npos) << pane_->Screen();
  Quit();
}

// A character that draws as nothing is drawn as tavro shows it, as U+FFFD,
// so that "Alpha" with a soft hyphen or a zero-width space in it cannot
// pass for "Alpha"; tavro, run after it on the same service, shows the same.
TEST_F(TuiTmux, CharactersThatDrawAsNothingShowAsInTavro) {
  service_.On("GET", "/v1/ws/acme/projects", Reply::Json(200, R"({"projects":[
    {"id":1,"code":"ABC","name":"Al\u00adpha\u200b\ufeffOne","status":"active"}]})"));
  pane_->Run(Setup(true), Program() + " 2> err && " + TAVRO_BUILD_DIR + "/tavro project ls");
  ASSERT_TRUE(pane_->WaitForScreen("Fix the login")) << pane_->Screen() << pane_->File("err");
  pane_->SendKeys("Tab");
  const std::string shown = "Al\uFFFDpha\uFFFD\uFFFDOne";
  ASSERT_TRUE(pane_->WaitForScreen(shown)) << pane_->Screen();
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("ABC · " + shown)) << pane_->Screen();
  pane_->SendKeys("q");
  EXPECT_TRUE(pane_->WaitForScreen("ABC  " + shown + "  active")) << "tavro: " << pane_->Screen();
  EXPECT_EQ(pane_->WaitForStatus(), "0\n") << pane_->File("err");
}

TEST_F(TuiTmux, TheCurrentCycleFoundAndNotFound) {
  ASSERT_NO_FATAL_FAILURE(OnProject());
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
  ASSERT_NO_FATAL_FAILURE(OnProject());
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
    ASSERT_NO_FATAL_FAILURE(Started());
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
