// The real tavro program beside a real keyring (a private session bus with
// a GNOME Keyring of its own) that holds the workspace's token and then
// stops answering, as a keyring daemon that hangs or waits on a prompt
// nobody sees.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "creds/secret_service.h"
#include "tests/support/fake_service.h"
#include "tests/support/eventually.h"
#include "tests/support/private_keyring.h"
#include "tests/support/program_home.h"
#include "tests/support/run_program.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;
using testing::Reply;

class TavroKeyring : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing::MakeHome("keyring"); }
  void TearDown() override {
    // The keyring daemon goes away with its bus and may still be saving its
    // keyring file then.
    std::error_code ec;
    testing::Eventually([&] {
      fs::remove_all(dir_, ec);
      return !ec && !fs::exists(dir_);
    });
  }
  fs::path dir_;
};

// When the keyring does not answer the lookup, whoami names it, and logout
// says that the token was not revoked and stays stored; when it does not
// answer the deletion (stopped while the service revoked), logout says that
// the token stays in it. The token stays there in both. Taken for no token,
// the lookup's failure made logout say "Signed out" alone.
void SignOutBesideAHungKeyring(const fs::path& home) {
  // The daemon started before the test takes its name on the bus a moment later.
  std::optional<pid_t> pid;
  ASSERT_TRUE(testing::Eventually([&] { return (pid = testing::SecretServicePid()).has_value(); }));
  testing::FakeService service;
  service.On("GET", "/v1/ws/acme", Reply::Json(200, R"({"slug":"acme"})"));
  const std::string server = service.URL() + "/v1";
  const std::string account = server + "#acme";
  creds::SecretServiceKeyring keyring;
  ASSERT_TRUE(keyring.Set("tavro", account, "tok-7"));
  std::map<std::string, std::string> env = testing::HomeEnv(home);
  env.erase("TAVRO_TOKEN");
  for (const char* bus : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
    if (const char* value = getenv(bus)) env[bus] = value;
  const auto run = [&](std::vector<std::string> args) {
    return testing::RunProgram({.program = std::string(TAVRO_BUILD_DIR) + "/tavro",
                                .args = std::move(args),
                                .env = env,
                                .scratch = home});
  };
  const std::string no_answer = "secret service: no answer within 3000 ms";

  testing::SignInToAcme(home, server, "WEB", "Ada");
  ASSERT_EQ(kill(*pid, SIGSTOP), 0);
  Outcome who = run({"whoami"});
  Outcome out = run({"logout"});
  kill(*pid, SIGCONT);
  EXPECT_EQ(who.err, "error: not signed in: not signed in to acme: run tavro login --ws acme\n"
                     "The keyring could not be read: " + no_answer + "\n");
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, "Signed out of Acme.\n");
  EXPECT_EQ(out.err,
            "The token of Acme could not be revoked because the keyring could not be read: it "
            "stays valid until it expires, and stored until it is deleted: " + no_answer + "\n");
  EXPECT_EQ(service.RequestCount(), 0u);
  EXPECT_EQ(keyring.Get("tavro", account), "tok-7");

  testing::SignInToAcme(home, server, "WEB", "Ada");
  service.On("DELETE", "/v1/ws/acme/tokens/7", [&](const testing::RecordedRequest&) {
    kill(*pid, SIGSTOP);
    return Reply::Json(204, "");
  });
  out = run({"logout"});
  kill(*pid, SIGCONT);
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, "Signed out of Acme.\n");
  EXPECT_EQ(out.err, "The token of Acme stays in the keyring, which would not remove it: " +
                         no_answer + "\n");
  EXPECT_EQ(keyring.Get("tavro", account), "tok-7");
}

TEST_F(TavroKeyring, AKeyringThatStopsAnsweringIsSaid) {
  if (testing::InsidePrivateKeyring()) {
    SignOutBesideAHungKeyring(dir_ / "home");
    return;
  }
  const testing::PrivateKeyringRun run = testing::RunInPrivateKeyring(dir_.string());
  if (!run.missing.empty()) GTEST_SKIP() << run.missing << " is not installed";
  if (run.status == 77) GTEST_SKIP() << "gnome-keyring-daemon did not start:\n" << run.log;
  EXPECT_EQ(run.status, 0) << run.log;
}

}  // namespace
}  // namespace tavro
