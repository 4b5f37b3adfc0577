// The guided new-item form in a real terminal: tmux runs the form demo
// against the fake service, keys go in with send-keys, the screen comes back
// with capture-pane, and the terminal's modes must be the same afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "config/config.h"
#include "tests/support/fake_service.h"
#include "tests/support/tmux_pane.h"

namespace {

using tavro::testing::FakeService;
using tavro::testing::Reply;
using tavro::testing::TmuxPane;

// SetUp skips the test without tmux, registers the fake service's routes, writes a config pointing
// at that service into the pane's own directory, then starts form_demo in the pane with its
// standard output in out and its errors in err.
class FormTmux : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is needed";
    // The routes go in before the demo starts, so its first requests find them.
    Routes();
    pane_ = std::make_unique<TmuxPane>(TAVRO_BUILD_DIR, "form_tmux");
    const std::string& dir = pane_->Dir();

    tavro::config::Config cfg;
    // The routes below all begin with /v1 and the workspace acme, matching this server prefix and
    // the workspace set next.
    cfg.server = service_.URL() + "/v1";
    cfg.workspace = "acme";
    cfg.lang = "en";
    cfg.workspaces["acme"] = tavro::config::Workspace{.name = "Acme", .user_id = 42, .user_code = "ME"};
    ASSERT_TRUE(tavro::config::Save(dir + "/tavro/config.toml", cfg));

    // XDG_CONFIG_HOME and HOME both point at the pane's directory, where the config above was
    // saved as tavro/config.toml; the token is exported as tok, and TAVRO_SERVER and TAVRO_WS are
    // exported empty.
    pane_->Run({"export XDG_CONFIG_HOME='" + dir + "' HOME='" + dir + "'",
                "export TAVRO_TOKEN=tok TAVRO_SERVER= TAVRO_WS="},
               std::string(TAVRO_BUILD_DIR) + "/tests/form_demo > out 2> err");
  }

  // Two projects, each with its own types and labels, so a screen that shows Epic or delta proves
  // the form asked again for the chosen project's lists.
  void Routes() {
    service_.On("GET", "/v1/ws/acme/projects", Reply::Json(200, R"({"projects":[
      {"id":1,"code":"ABC","name":"Alpha"},{"id":2,"code":"DEF","name":"Delta"}]})"));
    service_.On("GET", "/v1/ws/acme/members", Reply::Json(200, R"({"members":[
      {"userId":7,"userCode":"ADA","fullname":"Ada Lovelace","status":"active"},
      {"userId":42,"userCode":"ME","fullname":"Signed In","status":"active"}]})"));
    service_.On("GET", "/v1/ws/acme/projects/1/types",
                Reply::Json(200, R"({"types":[{"id":20,"code":"TASK","label":"Task","isActive":true}]})"));
    service_.On("GET", "/v1/ws/acme/projects/2/types", Reply::Json(200, R"({"types":[
      {"id":22,"code":"STORY","label":"Story","isActive":true},{"id":23,"code":"EPIC","label":"Epic","isActive":true}]})"));
    service_.On("GET", "/v1/ws/acme/labels", Reply::Json(200, R"({"labels":[{"id":30,"name":"ws","isActive":true}]})"));
    service_.On("GET", "/v1/ws/acme/projects/1/labels",
                Reply::Json(200, R"({"labels":[{"id":31,"name":"alpha","isActive":true}]})"));
    service_.On("GET", "/v1/ws/acme/projects/2/labels",
                Reply::Json(200, R"({"labels":[{"id":32,"name":"delta","isActive":true}]})"));
  }

  FakeService service_;
  std::unique_ptr<TmuxPane> pane_;
};

TEST_F(FormTmux, AWalkThroughTheFormGivesTheItem) {
  ASSERT_TRUE(pane_->WaitForScreen("> ABC · Alpha")) << pane_->Screen() << pane_->File("out");
  pane_->SendKeys("Down");
  ASSERT_TRUE(pane_->WaitForScreen("> DEF · Delta")) << pane_->Screen();
  pane_->SendKeys("Enter");
  // Epic exists only among project 2's types.
  ASSERT_TRUE(pane_->WaitForScreen("Epic")) << "the other project's types: " << pane_->Screen();
  // Down then Enter takes the second type, which the output reports as type=EPIC.
  pane_->SendKeys("Down Enter");
  ASSERT_TRUE(pane_->WaitForScreen("Title")) << pane_->Screen();
  // Three spaces alone count as empty for the required title, yet they stay in the text: the
  // output's title is those spaces followed by Demo item.
  pane_->SendText("   ");
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("* required")) << pane_->Screen();
  pane_->SendText("Demo item");
  // With false, the wait is for the text to be gone from the screen.
  ASSERT_TRUE(pane_->WaitForScreen("* required", false)) << pane_->Screen();
  // Enter moves to the description, where Enter starts a new line and Tab leaves it; the output
  // writes that break as a backslash and n.
  pane_->SendKeys("Enter");
  pane_->SendText("first");
  pane_->SendKeys("Enter");
  pane_->SendText("second");
  pane_->SendKeys("Tab");
  ASSERT_TRUE(pane_->WaitForScreen("Owner")) << pane_->Screen();
  pane_->SendKeys("Down Enter Down Down Enter");
  pane_->SendText("notadate");
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("notadate is not a date")) << pane_->Screen();
  // C-u empties the date line before the valid date is typed.
  pane_->SendKeys("C-u");
  pane_->SendText("2030-01-31");
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("delta")) << "the other project's labels: " << pane_->Screen();
  pane_->SendKeys("Down Space Enter");
  // Four spaces after the colon: one from the title's own text and the three typed before Demo
  // item.
  ASSERT_TRUE(pane_->WaitForScreen("Create in DEF:    Demo item?")) << pane_->Screen();
  pane_->SendKeys("Enter");
  // The demo's exit status, as WaitForStatus reports it, must be 0.
  EXPECT_EQ(pane_->WaitForStatus(), "0\n") << pane_->File("err");
  EXPECT_EQ(pane_->File("out"),
            "state=submitted\nconfirmed=true\nproject=DEF\ntype=EPIC\ntitle=   Demo item\n"
            "description=first\\nsecond\nowner=me\npriority=medium\ndue=2030-01-31\nlabels=delta\n");
  // The terminal's modes must be as they were before the demo ran.
  pane_->ExpectModesRestored();
}

// Enter under a filter that shows no option leaves the owner as the screen
// shows it: not chosen, the field open and saying so, however often it is
// pressed; once the filter is cleared, the option shown is the one taken.
TEST_F(FormTmux, AFilterThatShowsNoOwnerTakesNone) {
  ASSERT_TRUE(pane_->WaitForScreen("> ABC · Alpha")) << pane_->Screen() << pane_->File("out");
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("Task")) << pane_->Screen();
  pane_->SendKeys("Enter");
  pane_->SendText("Demo");
  pane_->SendKeys("Enter Tab");
  // Nobody is the owner's first option; two Downs reach Ada Lovelace.
  ASSERT_TRUE(pane_->WaitForScreen("> Nobody")) << pane_->Screen();
  pane_->SendKeys("Down Down");
  ASSERT_TRUE(pane_->WaitForScreen("> Ada Lovelace")) << pane_->Screen();
  // The slash opens the filter line, and zzz matches no member.
  pane_->SendText("/zzz");
  pane_->SendKeys("Enter Enter Enter Enter Enter Enter");
  ASSERT_TRUE(pane_->WaitForScreen("nothing matches")) << pane_->Screen();
  EXPECT_TRUE(pane_->WaitForScreen("esc clear filter • ctrl+c quit")) << pane_->Screen();
  // A short 300ms look for the confirmation, which must not appear.
  EXPECT_FALSE(pane_->WaitForScreen("Create in", true, std::chrono::milliseconds(300)))
      << "the form did not go on: " << pane_->Screen();
  // Escape clears the filter and the cursor shows on Nobody again, so that is what the next Enter
  // takes.
  pane_->SendKeys("Escape");
  ASSERT_TRUE(pane_->WaitForScreen("> Nobody")) << pane_->Screen();
  // Four Enters pass owner, priority, due date and labels, the same fields the first walk-through
  // fills in that order.
  pane_->SendKeys("Enter Enter Enter Enter");
  ASSERT_TRUE(pane_->WaitForScreen("Create in ABC: Demo?")) << pane_->Screen();
  pane_->SendKeys("Enter");
  EXPECT_EQ(pane_->WaitForStatus(), "0\n") << pane_->File("err");
  const std::string out = pane_->File("out");
  EXPECT_NE(out.find("state=submitted\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nowner=\n"), std::string::npos) << "nobody, as shown: " << out;
  pane_->ExpectModesRestored();
}

TEST_F(FormTmux, CtrlCAbandonsTheFormAndRestoresTheTerminal) {
  ASSERT_TRUE(pane_->WaitForScreen("> ABC · Alpha")) << pane_->Screen() << pane_->File("out");
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("Task")) << pane_->Screen();
  pane_->SendKeys("C-c");
  // Ctrl+C still ends the demo with status 0; the abort shows only in its output.
  EXPECT_EQ(pane_->WaitForStatus(), "0\n") << pane_->File("err");
  // Only the first 30 bytes are compared: the state and confirmed lines and the start of the
  // project line.
  EXPECT_EQ(pane_->File("out").substr(0, 30), "state=aborted\nconfirmed=true\np");
  pane_->ExpectModesRestored();
  // Alpha gone from the screen shows the form's screen was removed on exit.
  EXPECT_TRUE(pane_->WaitForScreen("Alpha", false)) << "the form's screen is gone: " << pane_->Screen();
}

}  // namespace
