// tavro-tui's start-up up to the full screen, run as a user's shell would:
// the command line's statuses and streams, the version without the
// configuration, the server chosen by flag and environment, and the
// sign-in's failures. (The full screen itself runs under tmux.)
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fake_service.h"
#include "tests/support/files.h"
#include "tests/support/program_home.h"
#include "tests/support/run_program.h"
#include "tests/support/terminal_text.h"
#include "tests/support/tmux_pane.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using testing::FakeService;
using testing::Outcome;
using testing::Reply;

// Gives each test its own home and configuration directory, a minimal PATH and a UTF-8 locale, so
// runs see only the files a test writes. TearDown deletes the whole home.
class TuiCli : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testing::MakeHome("tui-cli");
    env_ = {{"HOME", home_.string()},
            {"XDG_CONFIG_HOME", (home_ / "cfg").string()},
            {"PATH", "/usr/bin:/bin"},
            {"LANG", "C.UTF-8"}};
  }
  void TearDown() override { fs::remove_all(home_); }

  // Runs the built tavro-tui with the fixture's environment, overridden key by key by extra. Input
  // is fed on stdin, and the test home also serves as scratch space.
  Outcome Run(std::vector<std::string> args, std::map<std::string, std::string> extra = {},
              const std::string& input = "") {
    // Working on a copy keeps one run's extras out of later runs in the same test.
    std::map<std::string, std::string> env = env_;
    for (auto& [k, v] : extra) env[k] = v;
    return testing::RunProgram({.program = std::string(TAVRO_BUILD_DIR) + "/tavro-tui",
                                .args = std::move(args),
                                .env = std::move(env),
                                .input = input,
                                .scratch = home_});
  }

  fs::path home_;
  std::map<std::string, std::string> env_;
};

// The configuration file is deliberately malformed. Version and help still succeed, so they must
// not depend on it. Flag errors exit with 2, and runs that get past the flags fail with 1 and
// "error: ". A leading positional "stray" ends flag parsing, so the later -version is not
// honoured.
TEST_F(TuiCli, TheCommandLine) {
  testing::WriteFile(testing::ConfigFileAt(home_), "this is [not toml");
  struct Case {
    std::vector<std::string> args;
    int status;
    bool out_is_version;
    std::string err_starts;
  };
  const Case cases[] = {
      {{"-version"}, 0, true, ""},
      {{"--version=true", "stray"}, 0, true, ""},
      {{"-h"}, 0, false, "Usage of tavro-tui:\n  -server string\n"},
      {{"-help", "-version"}, 0, false, "Usage of tavro-tui:"},
      {{"-bogus"}, 2, false, "flag provided but not defined: -bogus\nUsage of tavro-tui:"},
      {{"-no-browser=maybe"}, 2, false, "invalid boolean value \"maybe\" for -no-browser"},
      {{"-ws"}, 2, false, "flag needs an argument: -ws\nUsage"},
      {{"stray", "-version"}, 1, false, "error: "},
      {{}, 1, false, "error: "},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const auto& a : c.args) name += a + " ";
    SCOPED_TRACE(name);
    Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    if (c.out_is_version) {
      EXPECT_TRUE(o.out.starts_with("tavro-tui ")) << o.out;
      // The version is a single line: its only newline is the last byte.
      EXPECT_EQ(o.out.find('\n'), o.out.size() - 1) << o.out;
      EXPECT_EQ(o.err, "");
    } else {
      EXPECT_EQ(o.out, "");
      EXPECT_TRUE(o.err.starts_with(c.err_starts)) << o.err;
    }
  }
}

// Both services fail their first request with 500, so each run stops right after contacting one of
// them. The request counts show which server was chosen.
TEST_F(TuiCli, TheServerFlagWinsOverTheEnvironment) {
  FakeService by_flag, by_env;
  for (FakeService* s : {&by_flag, &by_env})
    s->On("GET", "/v1/cli", Reply::Json(500, R"({"code":"down","message":"not today"})"));
  const std::map<std::string, std::string> env{{"TAVRO_SERVER", by_env.URL() + "/v1"}};
  Outcome o = Run({"-server", by_flag.URL() + "/v1", "-no-browser"}, env);
  EXPECT_EQ(o.status, 1);
  // A service error prints as status, code and message on one line.
  EXPECT_EQ(o.err, "error: 500 down: not today\n");
  EXPECT_EQ(by_flag.RequestCount(), 1u);
  EXPECT_EQ(by_env.RequestCount(), 0u);
  o = Run({"-no-browser"}, env);
  EXPECT_EQ(by_env.RequestCount(), 1u) << "the variable when there is no flag";
}

// A server address without a scheme is refused with the same message whether it comes from the
// flag or the variable. No request is made and nothing goes to stdout.
TEST_F(TuiCli, AServerAddressWithoutASchemeIsRefused) {
  FakeService service;
  const std::string bare = "127.0.0.1:" + std::to_string(service.Port()) + "/v1";
  for (std::vector<std::string> args : {std::vector<std::string>{"-server", bare, "-no-browser"},
                                        {"-no-browser"}}) {
    Outcome o = Run(args, {{"TAVRO_SERVER", bare}});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "") << "no sign-in begins";
    EXPECT_EQ(o.err,
              "error: the server address " + bare + " does not start with http:// or https://\n");
  }
  EXPECT_EQ(service.RequestCount(), 0u);
}

// Empty stdin means no code is pasted. The program prints the address and the "Code: " prompt,
// then fails. Only the /v1/cli request is sent and the token exchange is never tried.
TEST_F(TuiCli, AnEmptyPasteEndsTheSignIn) {
  FakeService service;
  service.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
  Outcome o = Run({"-no-browser", "-server=" + service.URL() + "/v1"}, {}, "");
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(
      o.out.starts_with("Open this address, approve the sign-in, then paste the code shown:\n"
                        "  https://app.example/cli/authorize?"))
      << o.out;
  EXPECT_TRUE(o.out.ends_with("Code: ")) << o.out;
  EXPECT_TRUE(o.err.starts_with("error: ")) << o.err;
  EXPECT_EQ(service.RequestCount(), 1u) << "no token is asked for";
}

// The sign-in proposes the workspace that -ws or TAVRO_WS names, and none
// when the saved current workspace merely lacks its token.
TEST_F(TuiCli, TheSignInProposesTheWorkspaceAskedFor) {
  // The saved configuration names the server and current workspace acme but holds no token. Every
  // run ends on the empty paste with status 1.
  FakeService service;
  service.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
  testing::WriteFile(testing::ConfigFileAt(home_),
                     "server = \"" + service.URL() +
                         "/v1\"\nworkspace = \"acme\"\n[workspaces.acme]\nname = \"Acme\"\n");
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    bool proposed;  // ws=gamma in the address
  };
  const Case cases[] = {
      {{"-no-browser", "-ws", "gamma"}, {}, true},
      {{"-no-browser"}, {{"TAVRO_WS", "gamma"}}, true},
      {{"-no-browser"}, {}, false},
  };
  for (const Case& c : cases) {
    // The label comes from the case's shape: three arguments is the flag case, and no extra
    // environment is the saved-workspace case.
    SCOPED_TRACE(c.args.size() == 3 ? "flag" : c.env.empty() ? "saved, no token" : "variable");
    Outcome o = Run(c.args, c.env, "");
    EXPECT_EQ(o.status, 1) << "an empty paste: " << o.err;
    EXPECT_NE(o.out.find("/cli/authorize?"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("ws=gamma") != std::string::npos, c.proposed) << o.out;
    EXPECT_EQ(o.out.find("ws=acme"), std::string::npos) << o.out;
  }
}

// The service's texts that tavro-tui prints before it takes the screen, all
// hostile: sequences that retitle the window (OSC 0) and set the clipboard
// (OSC 52), a C1 CSI, a right-to-left override and a line end before a
// forged line. As JSON escapes it.
constexpr std::string_view kHostileSignIn =
    R"(\u001b]0;PWNED-TITLE\u0007\u001b]52;c;aGk=\u0007\u009b2J\u202eX\n* FORGED)";

// Replaces each "@@" in the JSON with kHostileSignIn, searching from the start each time. The loop
// ends because the inserted text holds no "@@".
std::string WithHostile(std::string_view json) {
  std::string out(json);
  for (std::size_t at; (at = out.find("@@")) != std::string::npos;) out.replace(at, 2, kHostileSignIn);
  return out;
}

// The sign-in's address and prompt, its refused exchange and its "Signed in"
// line are written as tavro writes them: neutralised, one line each.
TEST_F(TuiCli, TheSignInWritesTheServicesTextsNeutralised) {
  // Runs once with the token exchange refused (400) and once accepted (201). Both exit with 1: the
  // first because of the refusal, the second because there is no terminal.
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "refused" : "signed in");
    FakeService service;
    service.On("GET", "/v1/cli", Reply::Json(200, WithHostile(R"({"appUrl":"https://app.example/@@"})")));
    service.On("POST", "/v1/cli/token",
               refused ? Reply::Json(400, WithHostile(R"({"code":"bad@@","message":"@@","data":{"@@":"@@"}})"))
                       : Reply::Json(201, WithHostile(R"({"token":"tok-9","key":{"id":9,
                           "expiresAt":"2031-02-03T04:05:06Z"},"user":{"id":1,"name":"@@","code":"ADA"},
                           "workspace":{"id":3,"name":"@@","slug":"acme"}})")));
    // Without a terminal the screen cannot be had once signed in.
    Outcome o = Run({"-no-browser", "-server=" + service.URL() + "/v1"}, {}, "the-code\n");
    EXPECT_EQ(o.status, 1);
    // FirstUnsafe returns empty when it finds nothing unsafe. Tabs count as unsafe here.
    EXPECT_EQ(testing::FirstUnsafe(o.out, /*tab_allowed=*/false), "") << o.out;
    EXPECT_EQ(testing::FirstUnsafe(o.err, /*tab_allowed=*/false), "") << o.err;
    // The escape byte is replaced by U+FFFD while the text after it stays visible.
    EXPECT_NE(o.out.find("\uFFFD]0;PWNED-TITLE\uFFFD"), std::string::npos) << o.out;
    EXPECT_EQ(testing::LineForgedWithout(o.out + o.err, "FORGED", "PWNED-TITLE"), "");
    if (!refused) {
      EXPECT_NE(o.out.find("Signed in"), std::string::npos) << o.out;
    }
  }
}

// The same under tmux, signed in with hostile names: the pane keeps its
// title while tavro-tui writes "Signed in" and takes the screen.
TEST_F(TuiCli, TheSignInLeavesTheTerminalAlone) {
  // Skips rather than fails on hosts without tmux.
  if (!testing::TmuxPane::Available()) GTEST_SKIP() << "tmux is needed";
  FakeService service;
  service.On("GET", "/v1/cli", Reply::Json(200, WithHostile(R"({"appUrl":"https://app.example/@@"})")));
  service.On("POST", "/v1/cli/token", Reply::Json(201, WithHostile(R"({"token":"tok-9","key":{"id":9,
    "expiresAt":"2031-02-03T04:05:06Z"},"user":{"id":1,"name":"@@","code":"ADA"},
    "workspace":{"id":3,"name":"@@","slug":"acme"}})")));
  // Once signed in, the screen loads projects and queries items for the slug from the token reply.
  // Empty answers are enough to reach the screen.
  service.On("GET", "/v1/ws/acme/projects", Reply::Json(200, R"({"projects":[]})"));
  service.On("POST", "/v1/ws/acme/items/query", Reply::Json(200, R"({"items":[],"total":0})"));
  testing::TmuxPane pane(home_.string(), "tui_sign_in");
  // Before the program starts, the pane sets up the test home, clears variables that could pick
  // another token, server or workspace, and sets the pane title to kept-title.
  pane.Run({"export HOME='" + home_.string() + "' XDG_CONFIG_HOME='" + (home_ / "cfg").string() +
                "' LANG=C.UTF-8",
            "unset TAVRO_TOKEN TAVRO_SERVER TAVRO_WS DBUS_SESSION_BUS_ADDRESS",
            "printf '\\033]2;kept-title\\033\\\\'"},
           std::string(TAVRO_BUILD_DIR) + "/tavro-tui -no-browser -server=" + service.URL() + "/v1");
  ASSERT_TRUE(pane.WaitForScreen("Code:")) << pane.Screen();
  EXPECT_NE(pane.Screen().find("app.example/\uFFFD]0;PWNED-TITLE\uFFFD"), std::string::npos)
      << "the address, neutralised: " << pane.Screen();
  pane.SendText("the-code");
  pane.SendKeys("Enter");
  ASSERT_TRUE(pane.WaitForScreen("Tavro")) << pane.Screen();
  // The hostile names printed during sign-in must leave the title unchanged.
  EXPECT_EQ(pane.Tmux("display-message -p -t pane '#{pane_title}'"), "kept-title\n");
  pane.SendKeys("q");
  // Pressing q exits with status 0.
  EXPECT_EQ(pane.WaitForStatus(), "0\n") << pane.Screen();
}

}  // namespace
}  // namespace tavro
