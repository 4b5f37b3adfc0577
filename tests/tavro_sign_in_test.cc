// Signing in with the real programs as a new user does on a machine without
// a display: the desktop's opener is installed but fails at once, and both
// programs ask for the code instead of waiting minutes for a browser that
// never came up; an input that ends before any code says so.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_service.h"
#include "tests/support/files.h"
#include "tests/support/program_home.h"
#include "tests/support/run_program.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using testing::Reply;

constexpr std::string_view kPasteInvitation =
    "Open this address, approve the sign-in, then paste the code shown:";

class SignInWithoutADisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testing::MakeHome("sign-in");
    // xdg-open where no display is: it ends with 3 at once.
    testing::WriteStub(home_, "xdg-open", "#!/bin/sh\nexit 3\n");
    env_ = testing::HomeEnv(home_);
    env_.erase("TAVRO_TOKEN");  // a new user has no token yet
    testing::WriteFile(testing::ConfigFileAt(home_), "server = \"" + service_.URL() + "/v1\"\n");
    service_.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
    service_.On("POST", "/v1/cli/token",
                Reply::Json(201, R"({"token":"tok-9",)"
                                 R"("key":{"id":9,"expiresAt":"2031-02-03T04:05:06Z"},)"
                                 R"("user":{"id":1,"name":"Ada","code":"ADA"},)"
                                 R"("workspace":{"id":3,"name":"Gamma","slug":"gamma"}})"));
  }
  void TearDown() override { fs::remove_all(home_); }

  struct Program {
    std::string path;
    std::vector<std::string> args;
  };
  std::vector<Program> Programs() const {
    return {{std::string(TAVRO_BUILD_DIR) + "/tavro", {"login"}},
            {std::string(TAVRO_BUILD_DIR) + "/tavro-tui", {}}};
  }

  fs::path home_;
  std::map<std::string, std::string> env_;
  testing::FakeService service_;
};

TEST_F(SignInWithoutADisplay, AnOpenerThatFailsAtOnceLeadsToThePastedCode) {
  for (const Program& p : Programs()) {
    SCOPED_TRACE(p.path);
    fs::remove_all(home_ / "cfg" / "tavro" / "credentials.json");
    service_.ClearRequests();
    testing::RunningProgram run(
        {.program = p.path, .args = p.args, .env = env_, .scratch = home_});
    // Before, the browser's line came at once and the sign-in then waited
    // five minutes for a callback.
    EXPECT_EQ(run.ReadLine(), std::optional<std::string>(kPasteInvitation)) << run.Err();
    std::optional<std::string> address = run.ReadLine();
    ASSERT_TRUE(address);
    EXPECT_TRUE(address->starts_with("  https://app.example/cli/authorize?")) << *address;
    EXPECT_EQ(address->find("redirect"), std::string::npos) << *address;
    ASSERT_TRUE(run.WriteLine("the-code"));
    EXPECT_EQ(run.ReadLine(), "Code: Signed in to Gamma as Ada (until 2031-02-03).") << run.Err();
    ASSERT_TRUE(run.Wait());
    bool traded = false;
    for (const auto& r : service_.Requests())
      traded |= r.path == "/v1/cli/token" && r.body.find("the-code") != std::string::npos;
    EXPECT_TRUE(traded);
  }
}

TEST_F(SignInWithoutADisplay, AnInputThatEndsBeforeACodeSaysSo) {
  for (Program p : Programs()) {
    SCOPED_TRACE(p.path);
    p.args.push_back(p.args.empty() ? "-no-browser" : "--no-browser");
    testing::Outcome o = testing::RunProgram(
        {.program = p.path, .args = p.args, .env = env_, .scratch = home_});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.out.ends_with("Code: ")) << o.out;
    EXPECT_EQ(o.err, "error: no code was given\n");
  }
}

// A configuration folder that cannot be written stops the sign-in before the
// service is asked for anything: the token it would issue could not be kept.
TEST_F(SignInWithoutADisplay, AFolderThatCannotBeWrittenStopsTheSignInFirst) {
  std::map<std::string, std::string> env = env_;
  env["XDG_CONFIG_HOME"] = "/proc/tavro-sign-in";
  env["TAVRO_SERVER"] = service_.URL() + "/v1";
  for (const Program& p : Programs()) {
    SCOPED_TRACE(p.path);
    testing::Outcome o = testing::RunProgram(
        {.program = p.path, .args = p.args, .env = env, .input = "the-code\n", .scratch = home_});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err,
              "error: cannot sign in: cannot write in /proc/tavro-sign-in/tavro: "
              "creating /proc/tavro-sign-in: No such file or directory\n");
  }
  EXPECT_EQ(service_.RequestCount(), 0u);
}

// A token that the service issued but that cannot be saved after all is
// revoked with itself, rather than left valid with nothing naming it.
TEST_F(SignInWithoutADisplay, ATokenThatCannotBeSavedIsRevoked) {
  const fs::path lock = home_ / "cfg" / "tavro" / "credentials.json.lock";
  fs::create_symlink(home_ / "elsewhere", lock);
  const std::string config = testing::ReadFile(testing::ConfigFileAt(home_));
  service_.On("DELETE", "/v1/ws/gamma/tokens/9", Reply::Json(204, ""));
  for (const Program& p : Programs()) {
    SCOPED_TRACE(p.path);
    service_.ClearRequests();
    testing::Outcome o = testing::RunProgram(
        {.program = p.path, .args = p.args, .env = env_, .input = "the-code\n", .scratch = home_});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "error: locking " + lock.string() +
                         ": it is a symbolic link; a lock file must be a plain file\n");
    std::vector<std::string> revocations;
    for (const auto& r : service_.Requests())
      if (r.method == "DELETE")
        revocations.push_back(r.path + " with " + r.Header("Authorization").value_or("no token"));
    EXPECT_EQ(revocations, std::vector<std::string>{"/v1/ws/gamma/tokens/9 with Bearer tok-9"});
    EXPECT_EQ(testing::ReadFile(testing::ConfigFileAt(home_)), config);
  }
  EXPECT_FALSE(fs::exists(home_ / "elsewhere"));
}

// A sign-in whose new token cannot be saved gives the store back what it
// held itself: the token that TAVRO_TOKEN stands in front of is no token of
// the store, and the revoked new one stayed stored in its place.
TEST_F(SignInWithoutADisplay, ATokenNotSavedGivesTheStoreBackItsOwn) {
  const fs::path credentials = home_ / "cfg" / "tavro" / "credentials.json";
  const std::string held = "{\n  \"" + service_.URL() + "/v1#gamma\": \"tok-old\"\n}";
  testing::WriteFile(testing::ConfigFileAt(home_),
                     "server = \"" + service_.URL() + "/v1\"\n[workspaces.gamma]\n"
                     "name = \"Gamma\"\ntoken_id = 4\n");
  fs::create_symlink(home_ / "elsewhere", testing::ConfigFileAt(home_).string() + ".lock");
  service_.On("DELETE", "/v1/ws/gamma/tokens/9", Reply::Json(204, ""));
  std::map<std::string, std::string> env = env_;
  env["TAVRO_TOKEN"] = "tok-env";
  for (const Program& p : Programs()) {
    SCOPED_TRACE(p.path);
    testing::WriteFile(credentials, held);
    testing::Outcome o = testing::RunProgram(
        {.program = p.path, .args = p.args, .env = env, .input = "the-code\n", .scratch = home_});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.starts_with("error: locking ")) << o.err;
    EXPECT_EQ(testing::ReadFile(credentials), held);
  }
}

// A token that can be neither saved nor revoked stays valid with nothing
// naming it: below the reason it could not be saved, the error says so.
TEST_F(SignInWithoutADisplay, ATokenNeitherSavedNorRevokedIsSaid) {
  const fs::path lock = home_ / "cfg" / "tavro" / "credentials.json.lock";
  fs::create_symlink(home_ / "elsewhere", lock);
  service_.On("DELETE", "/v1/ws/gamma/tokens/9",
              Reply::Json(500, R"({"code":"boom","message":"down"})"));
  for (const Program& p : Programs()) {
    SCOPED_TRACE(p.path);
    testing::Outcome o = testing::RunProgram(
        {.program = p.path, .args = p.args, .env = env_, .input = "the-code\n", .scratch = home_});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "error: locking " + lock.string() +
                         ": it is a symbolic link; a lock file must be a plain file\n"
                         "The token of Gamma could not be revoked and stays valid until it "
                         "expires on 2031-02-03: 500 boom: down\n");
  }
}

// A sign-in again whose earlier token the service does not revoke signs in,
// and says on the error stream that the earlier token stays valid.
TEST_F(SignInWithoutADisplay, AnEarlierTokenNotRevokedIsSaid) {
  service_.On("DELETE", "/v1/ws/gamma/tokens/4",
              Reply::Json(500, R"({"code":"boom","message":"down"})"));
  for (const Program& p : Programs()) {
    SCOPED_TRACE(p.path);
    testing::WriteFile(testing::ConfigFileAt(home_),
                       "server = \"" + service_.URL() + "/v1\"\n[workspaces.gamma]\n"
                       "name = \"Gamma\"\ntoken_id = 4\nexpires = 2030-01-02T03:04:05Z\n");
    testing::RunningProgram run(
        {.program = p.path, .args = p.args, .env = env_, .scratch = home_});
    EXPECT_EQ(run.ReadLine(), std::optional<std::string>(kPasteInvitation)) << run.Err();
    ASSERT_TRUE(run.ReadLine());
    ASSERT_TRUE(run.WriteLine("the-code"));
    EXPECT_EQ(run.ReadLine(), "Code: Signed in to Gamma as Ada (until 2031-02-03).") << run.Err();
    ASSERT_TRUE(run.Wait());
    EXPECT_NE(run.Err().find("The earlier token of Gamma could not be revoked and stays valid "
                             "until it expires on 2030-01-02: 500 boom: down\n"),
              std::string::npos)
        << run.Err();
  }
}

}  // namespace
}  // namespace tavro
