// Signals that come while a sign-in keeps its token, to the real programs:
// once the service has issued the token, the sign-in ends with the token
// and the entry that names it agreeing, both new or both as they were, and
// the program then ends by the signal. Before, a signal between storing
// the token and saving its entry left the new token stored under an entry
// that named the earlier one: the next logout revoked the earlier id and
// deleted the new token, which stayed valid with nothing naming it.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/ending_signals.h"
#include "config/config.h"
#include "creds/token_file.h"
#include "tests/support/fake_service.h"
#include "tests/support/files.h"
#include "tests/support/program_home.h"
#include "tests/support/run_program.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using testing::Reply;
using namespace std::chrono_literals;

constexpr std::string_view kInterrupted =
    "error: the sign-in was interrupted, and nothing of it was kept\n";

// The token that the service issues for the code "code-<n>": id 100+n,
// for workspace ws-<ws>.
std::string IssuedFor(int n, int ws) {
  return R"({"token":"tok-)" + std::to_string(100 + n) + R"(","key":{"id":)" +
         std::to_string(100 + n) + R"(,"expiresAt":"2031-02-03T04:05:06Z"},)" +
         R"("user":{"id":1,"name":"Ada","code":"ADA"},)" + R"("workspace":{"id":)" +
         std::to_string(ws) + R"(,"name":"W)" + std::to_string(ws) + R"(","slug":"ws-)" +
         std::to_string(ws) + R"("}})";
}

class SignInSignal : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testing::MakeHome("sign-in-signal");
    env_ = testing::HomeEnv(home_);
    env_.erase("TAVRO_TOKEN");
    // SIGQUIT's default writes a core.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    service_.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
    // The code pasted names the workspace: "code-<n>".
    service_.On("POST", "/v1/cli/token", [this](const testing::RecordedRequest& r) {
      const auto at = r.body.find("code-");
      const int n = at == std::string::npos ? 0 : std::atoi(r.body.c_str() + at + 5);
      if (auto it = issued_.find(n); it != issued_.end()) it->second.set_value();
      return Reply::Json(201, IssuedFor(n, one_workspace_ ? 1 : n));
    });
    service_.Fallback([](const testing::RecordedRequest& r) {
      return Reply::Json(r.method == "DELETE" ? 204 : 404, "");
    });
  }
  void TearDown() override { fs::remove_all(home_); }

  std::string Server() const { return service_.URL() + "/v1"; }
  fs::path Credentials() const { return home_ / "cfg" / "tavro" / "credentials.json"; }

  // Workspaces ws-1 … ws-<count>, each signed in with token id <n> and
  // the token "tok-<n>" in the credentials file (there is no keyring); none
  // is current, so that tavro-tui signs in too.
  void SignedInTo(int count) {
    std::string cfg = "server = \"" + Server() + "\"\n";
    std::string tokens = "{";
    for (int n = 1; n <= count; ++n) {
      const std::string ws = "ws-" + std::to_string(n);
      cfg += "\n[workspaces." + ws + "]\nname = \"W" + std::to_string(n) + "\"\ntoken_id = " +
             std::to_string(n) + "\n";
      tokens += std::string(n > 1 ? "," : "") + "\n  \"" + Server() + "#" + ws + "\": \"tok-" +
                std::to_string(n) + "\"";
      issued_[n] = {};
    }
    testing::WriteFile(testing::ConfigFileAt(home_), cfg);
    testing::WriteFile(Credentials(), tokens + "\n}");
  }

  // A sign-in to ws-<n> by `program` that pastes its code at once.
  std::unique_ptr<testing::RunningProgram> SignInTo(int n, const std::string& program) {
    const fs::path scratch = home_ / ("run-" + std::to_string(n));
    fs::create_directories(scratch);
    const bool tui = program == "tavro-tui";
    auto run = std::make_unique<testing::RunningProgram>(testing::ProgramRun{
        .program = std::string(TAVRO_BUILD_DIR) + "/" + program,
        .args = tui ? std::vector<std::string>{"-no-browser"}
                    : std::vector<std::string>{"login", "--no-browser"},
        .env = env_,
        .scratch = scratch,
        .default_signals = {std::begin(kEndingSignals), std::end(kEndingSignals)}});
    run->WriteLine("code-" + std::to_string(n));
    return run;
  }

  // config.toml's lock, held as another command holds it while it saves:
  // its descriptor (closing it lets the lock go), or -1.
  int HoldConfigLock() const {
    const int fd = open((testing::ConfigFileAt(home_).string() + ".lock").c_str(),
                        O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || flock(fd, LOCK_EX) == 0) return fd;
    close(fd);
    return -1;
  }

  // Waits until the service has issued ws-<n>'s token.
  bool Issued(int n) {
    return issued_[n].get_future().wait_for(10s) == std::future_status::ready;
  }

  // "Bearer <token>" of each revocation of ws-<n>'s token <id>.
  std::vector<std::string> Revocations(int n, int id) const {
    std::vector<std::string> with;
    const std::string path = "/v1/ws/ws-" + std::to_string(n) + "/tokens/" + std::to_string(id);
    for (const auto& r : service_.Requests())
      if (r.method == "DELETE" && r.path == path)
        with.push_back(r.Header("Authorization").value_or("no token"));
    return with;
  }

  fs::path home_;
  std::map<std::string, std::string> env_;
  std::map<int, std::promise<void>> issued_;
  bool one_workspace_ = false;  // every code signs in to ws-1
  testing::FakeService service_;
};

// Another command holds config.toml's lock, and the sign-in waits for it
// with the new token issued: a signal ends the wait at once, the new token
// is revoked with itself, the store and the file stay as they were, and
// the program says so and ends by the signal. Before, the new token was
// stored already and the program ended where it stood.
TEST_F(SignInSignal, ASignalWhileTheSaveWaitsForTheLockWithdrawsTheToken) {
  SignedInTo(1);
  const std::string config = testing::ReadFile(testing::ConfigFileAt(home_));
  const std::string tokens = testing::ReadFile(Credentials());
  const int lock = HoldConfigLock();
  ASSERT_GE(lock, 0);
  const struct {
    std::string program;
    int sig;
  } cases[] = {{"tavro", SIGINT},     {"tavro", SIGTERM},     {"tavro", SIGHUP},
               {"tavro", SIGQUIT},    {"tavro-tui", SIGTERM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " " + strsignal(c.sig));
    service_.ClearRequests();
    issued_[1] = {};
    auto run = SignInTo(1, c.program);
    ASSERT_TRUE(Issued(1)) << run->Err();
    std::this_thread::sleep_for(200ms);  // into the wait for the lock
    ASSERT_TRUE(run->Signal(c.sig));
    // The lock is still held: the wait ended by itself.
    ASSERT_EQ(run->Wait(5s), -1) << run->Err();
    EXPECT_EQ(run->EndedBy(), c.sig);
    EXPECT_EQ(run->Err(), kInterrupted);
    EXPECT_EQ(Revocations(1, 101), std::vector<std::string>{"Bearer tok-101"});
    EXPECT_TRUE(Revocations(1, 1).empty());
    EXPECT_EQ(testing::ReadFile(testing::ConfigFileAt(home_)), config);
    EXPECT_EQ(testing::ReadFile(Credentials()), tokens);
  }
  close(lock);
}

// A withdrawal that the service does not answer within five seconds of the
// signal says that the token stays valid: a hung service holds the program
// no longer than that after Ctrl-C.
TEST_F(SignInSignal, AWithdrawalThatFailsSaysTheTokenStaysValid) {
  SignedInTo(1);
  service_.On("DELETE", "/v1/ws/ws-1/tokens/101", Reply{.stall = true});
  const int lock = HoldConfigLock();
  ASSERT_GE(lock, 0);
  auto run = SignInTo(1, "tavro");
  ASSERT_TRUE(Issued(1)) << run->Err();
  std::this_thread::sleep_for(200ms);
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(run->Signal(SIGINT));
  ASSERT_EQ(run->Wait(15s), -1) << run->Err();
  const auto waited = std::chrono::steady_clock::now() - sent;
  EXPECT_GE(waited, 4500ms);
  EXPECT_LT(waited, 9s);
  EXPECT_EQ(run->EndedBy(), SIGINT);
  EXPECT_EQ(run->Err(), std::string(kInterrupted) +
                            "The token of W1 could not be revoked and stays valid until it expires "
                            "on 2031-02-03: no answer within 5 s of the signal to stop\n");
  close(lock);
}

// A signal once the save has begun lets the sign-in end whole: it says
// that it signed in, revokes the earlier token, and then ends by the
// signal; tavro-tui does not open its screen.
TEST_F(SignInSignal, ASignalOnceTheTokenIsKeptEndsTheProgramAfterTheSignIn) {
  for (const std::string program : {"tavro", "tavro-tui"}) {
    SCOPED_TRACE(program);
    SignedInTo(1);
    service_.ClearRequests();
    auto run_ptr = std::make_shared<std::unique_ptr<testing::RunningProgram>>();
    // The earlier token's revocation comes once the file names the new one.
    service_.On("DELETE", "/v1/ws/ws-1/tokens/1", [run_ptr](const testing::RecordedRequest&) {
      (*run_ptr)->Signal(SIGTERM);
      return Reply::Json(204, "");
    });
    *run_ptr = SignInTo(1, program);
    testing::RunningProgram& run = **run_ptr;
    ASSERT_EQ(run.Wait(10s), -1) << run.Err();
    EXPECT_EQ(run.EndedBy(), SIGTERM);
    std::string said;
    while (auto line = run.ReadLine(1s)) said = *line;
    EXPECT_EQ(said, "Code: Signed in to W1 as Ada (until 2031-02-03).");
    EXPECT_EQ(run.Err(), "No keychain here: the token is kept in " + Credentials().string() +
                             " (only you can read it).\n");
    auto cfg = config::Load(testing::ConfigFileAt(home_).string());
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->workspaces["ws-1"].token_id, 101);
    EXPECT_NE(testing::ReadFile(Credentials()).find("\"tok-101\""), std::string::npos);
    EXPECT_EQ(Revocations(1, 1), std::vector<std::string>{"Bearer tok-101"});
  }
}

// A storm of sign-ins, each to a workspace of its own that was signed in
// to already, each sent a random ending signal within 20 ms of its token's
// issue while the others save: every workspace ends with its entry naming
// the token that the store holds, and a new token that a sign-in turned
// back was revoked or said to stay valid.
TEST_F(SignInSignal, SignInsEndedBySignalsLeaveEachTokenAndItsEntryAgreeing) {
  constexpr int kSignIns = 25;
  SignedInTo(kSignIns);
  std::vector<std::unique_ptr<testing::RunningProgram>> runs;
  for (int n = 1; n <= kSignIns; ++n) runs.push_back(SignInTo(n, "tavro"));
  std::vector<std::thread> senders;
  std::mt19937 random(std::random_device{}());
  for (int n = 1; n <= kSignIns; ++n) {
    const auto delay = std::chrono::microseconds(random() % 20'000);
    const int sig = kEndingSignals[random() % std::size(kEndingSignals)];
    senders.emplace_back([this, n, delay, sig, run = runs[n - 1].get()] {
      if (!Issued(n)) return;
      std::this_thread::sleep_for(delay);
      run->Signal(sig);
    });
  }
  for (auto& t : senders) t.join();
  for (auto& run : runs) EXPECT_TRUE(run->Wait(15s)) << run->Err();

  auto cfg = config::Load(testing::ConfigFileAt(home_).string());
  ASSERT_TRUE(cfg);
  auto tokens = creds::ReadTokenFile(Credentials().string());
  ASSERT_TRUE(tokens);
  for (int n = 1; n <= kSignIns; ++n) {
    SCOPED_TRACE("ws-" + std::to_string(n));
    const std::string err = runs[n - 1]->Err();
    const std::int64_t id = cfg->workspaces["ws-" + std::to_string(n)].token_id;
    const std::string* stored = tokens->find(Server() + "#ws-" + std::to_string(n));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, "tok-" + std::to_string(id)) << err;
    const std::vector<std::string> by_new{"Bearer tok-" + std::to_string(100 + n)};
    if (err == kInterrupted) {
      EXPECT_EQ(id, n);
      EXPECT_EQ(Revocations(n, 100 + n), by_new);
    }
    if (id == 100 + n) EXPECT_EQ(Revocations(n, n), by_new) << err;
  }
}

// Sign-ins to one workspace at once, without signals, all waiting for
// another command's lock: each stores its token and names it in turn under
// that lock, beside the credentials file's own, so the workspace ends with
// the entry naming the token that the store holds, and every other token
// revoked.
TEST_F(SignInSignal, SignInsToOneWorkspaceAtOnceLeaveItsTokenAndEntryAgreeing) {
  constexpr int kSignIns = 12;
  SignedInTo(1);
  one_workspace_ = true;
  for (int n = 2; n <= kSignIns; ++n) issued_[n] = {};
  const int lock = HoldConfigLock();
  ASSERT_GE(lock, 0);
  std::vector<std::unique_ptr<testing::RunningProgram>> runs;
  for (int n = 1; n <= kSignIns; ++n) runs.push_back(SignInTo(n, "tavro"));
  for (int n = 1; n <= kSignIns; ++n) ASSERT_TRUE(Issued(n)) << runs[n - 1]->Err();
  std::this_thread::sleep_for(200ms);
  close(lock);
  for (auto& run : runs) EXPECT_EQ(run->Wait(15s), 0) << run->Err();

  auto cfg = config::Load(testing::ConfigFileAt(home_).string());
  ASSERT_TRUE(cfg);
  auto tokens = creds::ReadTokenFile(Credentials().string());
  ASSERT_TRUE(tokens);
  const std::int64_t kept = cfg->workspaces["ws-1"].token_id;
  const std::string* stored = tokens->find(Server() + "#ws-1");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(*stored, "tok-" + std::to_string(kept));
  for (int id : {1, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112})
    if (id != kept) EXPECT_EQ(Revocations(1, id).size(), 1u) << id;
}

}  // namespace
}  // namespace tavro
