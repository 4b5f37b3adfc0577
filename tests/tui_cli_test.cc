// tavro-tui's start-up up to the full screen, run as a user's shell would:
// the command line's statuses and streams, the version without the
// configuration, the server chosen by flag and environment, and the
// sign-in's failures. (The full screen itself runs under tmux.)
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fake_service.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using testing::FakeService;
using testing::Outcome;
using testing::Reply;

class TuiCli : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavro-tui-cli-XXXXXX";
    home_ = mkdtemp(pattern);
    env_ = {{"HOME", home_.string()},
            {"XDG_CONFIG_HOME", (home_ / "cfg").string()},
            {"PATH", "/usr/bin:/bin"},
            {"LANG", "C.UTF-8"}};
  }
  void TearDown() override { fs::remove_all(home_); }

  fs::path ConfigFile() const { return home_ / "cfg" / "tavro" / "config.toml"; }

  Outcome Run(std::vector<std::string> args, std::map<std::string, std::string> extra = {},
              const std::string& input = "") {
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

TEST_F(TuiCli, TheCommandLine) {
  testing::WriteFile(ConfigFile(), "this is [not toml");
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
      EXPECT_EQ(o.out.find('\n'), o.out.size() - 1) << o.out;
      EXPECT_EQ(o.err, "");
    } else {
      EXPECT_EQ(o.out, "");
      EXPECT_TRUE(o.err.starts_with(c.err_starts)) << o.err;
    }
  }
}

TEST_F(TuiCli, TheServerFlagWinsOverTheEnvironment) {
  FakeService by_flag, by_env;
  for (FakeService* s : {&by_flag, &by_env})
    s->On("GET", "/v1/cli", Reply::Json(500, R"({"code":"down","message":"not today"})"));
  const std::map<std::string, std::string> env{{"TAVRO_SERVER", by_env.URL() + "/v1"}};
  Outcome o = Run({"-server", by_flag.URL() + "/v1", "-no-browser"}, env);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "error: 500 down: not today\n");
  EXPECT_EQ(by_flag.RequestCount(), 1u);
  EXPECT_EQ(by_env.RequestCount(), 0u);
  o = Run({"-no-browser"}, env);
  EXPECT_EQ(by_env.RequestCount(), 1u) << "the variable when there is no flag";
}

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
  FakeService service;
  service.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
  testing::WriteFile(ConfigFile(), "server = \"" + service.URL() +
                                       "/v1\"\nworkspace = \"acme\"\n[workspaces.acme]\n"
                                       "name = \"Acme\"\n");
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
    SCOPED_TRACE(c.args.size() == 3 ? "flag" : c.env.empty() ? "saved, no token" : "variable");
    Outcome o = Run(c.args, c.env, "");
    EXPECT_EQ(o.status, 1) << "an empty paste: " << o.err;
    EXPECT_NE(o.out.find("/cli/authorize?"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("ws=gamma") != std::string::npos, c.proposed) << o.out;
    EXPECT_EQ(o.out.find("ws=acme"), std::string::npos) << o.out;
  }
}

}  // namespace
}  // namespace tavro
