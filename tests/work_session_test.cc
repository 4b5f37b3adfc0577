// The work session: loading, connecting, signing in, the plain client, the
// web application's address, and the caches under concurrent use.
#include "tests/support/work_session.h"

#include <signal.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <thread>

#include "api/gen/core.h"
#include "base/ending_signals.h"
#include "base/put_off_signals.h"
#include "tests/support/signals.h"

namespace tavro::work {
namespace {

using testing::MemoryTokenStore;
using testing::Reply;
using testing::WorkSessionTest;

using testing::Bg;

using SessionTest = WorkSessionTest;

// --- connecting -------------------------------------------------------------

TEST_F(SessionTest, ConnectCases) {
  const std::string kNotSignedIn = "not signed in: not signed in: run tavro login";
  struct Case {
    const char* name;
    const char* current;
    bool has_entry;
    bool has_token;
    const char* ws_arg;
    std::string error;  // empty: connects
  } cases[] = {
      {"signed in", "acme", true, true, "", ""},
      {"no current workspace", "", true, true, "", kNotSignedIn},
      {"no signed-in workspaces", "acme", false, true, "", kNotSignedIn},
      {"neither", "", false, false, "", kNotSignedIn},
      {"workspace argument not signed in", "acme", true, true, "other",
       "not signed in: not signed in to other: run tavro login --ws other"},
      {"entry without a token", "acme", true, false, "",
       "not signed in: not signed in to acme: run tavro login --ws acme"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    config::Config cfg = SignedIn();
    cfg.workspace = c.current;
    if (!c.has_entry) cfg.workspaces.clear();
    store->tokens.clear();
    if (c.has_token) store->tokens[MemoryTokenStore::Key(cfg.server, "acme")] = "tok";
    auto s = LoadFrom(cfg, "", c.ws_arg);
    auto st = s->Connect();
    if (c.error.empty()) {
      ASSERT_TRUE(st) << st.error().Text();
      EXPECT_EQ(s->slug, "acme");
      EXPECT_EQ(s->ws, cfg.workspaces["acme"]);
      EXPECT_NE(s->client, nullptr);
    } else {
      ASSERT_FALSE(st);
      EXPECT_EQ(st.error().Text(), c.error);
      EXPECT_TRUE(st.error().Is(ErrNotSignedIn()));
      EXPECT_TRUE(s->slug.empty());
      EXPECT_EQ(s->client, nullptr);
    }
  }
  EXPECT_EQ(service.RequestCount(), 0u) << "connecting sends nothing";
}

TEST_F(SessionTest, TheNotSignedInTextFollowsTheLanguage) {
  config::Config cfg = SignedIn();
  cfg.lang = "tr";
  auto s = LoadFrom(cfg);
  auto st = s->ConnectTo("other");
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().Is(ErrNotSignedIn()));
  EXPECT_TRUE(st.error().Text().starts_with("not signed in: ")) << st.error().Text();
  EXPECT_EQ(st.error().Text().substr(15), i18n::T("err.notSignedInWs", "other"));
  EXPECT_EQ(i18n::Lang(), "tr");
}

TEST_F(SessionTest, OtherStoreErrorsComeBackUnchanged) {
  store->get_error = tavro::Error("keyring locked");
  auto s = LoadFrom(SignedIn());
  auto st = s->Connect();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "keyring locked");
  EXPECT_FALSE(st.error().Is(ErrNotSignedIn()));
}

// A keyring that could not be read (no session bus, no answer in time) may
// well hold the token: connecting is not signed in all the same, so that
// tavro-tui signs in, but the error names the keyring and why.
TEST_F(SessionTest, AKeyringThatCannotBeReadIsNamed) {
  store->get_error =
      tavro::Error("secret service: no answer within 3000 ms", std::make_shared<creds::KeyringUnread>());
  auto s = LoadFrom(SignedIn());
  auto st = s->Connect();
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().Is(ErrNotSignedIn()));
  EXPECT_EQ(st.error().Text(),
            "not signed in: not signed in to acme: run tavro login --ws acme\n"
            "The keyring could not be read: secret service: no answer within 3000 ms");
}

TEST_F(SessionTest, TokenFromTheEnvironmentServesEveryWorkspace) {
  env_.Set("TAVRO_TOKEN", "env-token");
  ASSERT_TRUE(config::Save(ConfigPath(), SignedIn()));
  auto s = Session::Load("", "");
  ASSERT_TRUE(s);
  ASSERT_TRUE((*s)->Connect());
  service.On("GET", "/v1/ws/acme/projects", Reply::Json(200, R"({"projects":[]})"));
  ASSERT_TRUE((*s)->Projects(Bg()));
  EXPECT_EQ(service.Requests().at(0).Header("Authorization"), "Bearer env-token");
  EXPECT_FALSE((*s)->ConnectTo("unknown")) << "the entry is still needed";
}

TEST_F(SessionTest, LoadOverridesInMemoryUntilSaved) {
  auto s = LoadFrom(SignedIn(), "https://other.example/v1", "beta");
  EXPECT_EQ(s->cfg.server, "https://other.example/v1");
  EXPECT_EQ(s->cfg.workspace, "beta");
  EXPECT_EQ(config::Load(ConfigPath())->server, Server());
  ASSERT_TRUE(s->Save());
  EXPECT_EQ(config::Load(ConfigPath())->server, "https://other.example/v1");
  EXPECT_EQ(config::Load(ConfigPath())->workspace, "beta");
}

TEST_F(SessionTest, LoadWithoutAFileUsesTheDefaultsAndPutsTheStoreBesideIt) {
  auto s = Session::Load("", "");
  ASSERT_TRUE(s) << s.error().Text();
  EXPECT_EQ((*s)->path, ConfigPath());
  EXPECT_EQ((*s)->cfg.server, config::kDefaultServer);
  EXPECT_EQ((*s)->store->File(),
            (std::filesystem::path(ConfigPath()).parent_path() / "credentials.json").string());
}

TEST_F(SessionTest, LoadFailsOnAMalformedFile) {
  std::filesystem::create_directories(std::filesystem::path(ConfigPath()).parent_path());
  std::ofstream(ConfigPath()) << "server = [";
  EXPECT_FALSE(Session::Load("", ""));
}

TEST_F(SessionTest, ConnectingAgainEmptiesTheWorkspaceCachesButKeepsTheAppAddress) {
  config::Config cfg = SignedIn();
  cfg.workspaces["beta"] = config::Workspace{.name = "Beta", .user_id = 43};
  store->tokens[MemoryTokenStore::Key(cfg.server, "beta")] = "tok-b";
  auto s = Connected(cfg);
  for (const char* ws : {"acme", "beta"}) {
    service.On("GET", std::string("/v1/ws/") + ws + "/projects",
               Reply::Json(200, R"({"projects":[]})"));
    service.On("GET", std::string("/v1/ws/") + ws + "/members",
               Reply::Json(200, R"({"members":[]})"));
  }
  service.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
  ASSERT_TRUE(s->Projects(Bg()));
  ASSERT_TRUE(s->Members(Bg()));
  ASSERT_TRUE(s->AppURL(Bg()));
  ASSERT_TRUE(s->ConnectTo("beta"));
  EXPECT_EQ(s->ws.name, "Beta");
  ASSERT_TRUE(s->Projects(Bg()));
  ASSERT_TRUE(s->Members(Bg()));
  ASSERT_TRUE(s->AppURL(Bg()));
  EXPECT_EQ(Sent("GET", "/v1/ws/beta/projects").size(), 1u);
  EXPECT_EQ(Sent("GET", "/v1/ws/beta/members").size(), 1u);
  EXPECT_EQ(Sent("GET", "/v1/cli").size(), 1u);
  EXPECT_EQ(Sent("GET", "/v1/ws/beta/projects")[0].Header("Authorization"), "Bearer tok-b");
}

// --- signing in -------------------------------------------------------------

api::CLIToken IssuedToken(std::int64_t key_id) {
  api::CLIToken t;
  t.Token = "new-token";
  t.Key.Id = key_id;
  t.Key.ExpiresAt = *ParseDateTime("2030-01-02T03:04:05Z");
  t.User = {.Code = "ADA", .Id = 42, .Name = "Ada"};
  t.Workspace = {.Id = 1, .Name = "Acme Inc", .Slug = "acme"};
  return t;
}

// The sign-in exchange that issues IssuedToken(key_id).
SignInExchange Issuing(std::int64_t key_id) {
  return [key_id](const Context&, const LoginOptions&) -> Result<api::CLIToken> {
    return IssuedToken(key_id);
  };
}

// The service's refusal of a revocation.
Reply Refused() { return Reply::Json(500, R"({"code":"boom","message":"down"})"); }

TEST_F(SessionTest, SignInAgainRevokesTheOldTokenAndKeepsTheProject) {
  auto s = LoadFrom(SignedIn(), "", "");
  std::optional<LoginOptions> seen;
  s->exchange = [&](const Context&, const LoginOptions& o) -> Result<api::CLIToken> {
    seen = o;
    return IssuedToken(9);
  };
  service.On("DELETE", "/v1/ws/acme/tokens/7", Reply::Json(204, ""));
  auto done = s->SignIn(Bg(), LoginOptions{.Server = "ignored", .Workspace = "acme"});
  ASSERT_TRUE(done) << done.error().Text();
  EXPECT_FALSE(done->in_file);
  EXPECT_EQ(done->token.Token, "new-token");

  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->Server, Server());
  EXPECT_EQ(seen->Timeout, std::chrono::minutes(5));
  EXPECT_EQ(store->tokens[MemoryTokenStore::Key(Server(), "acme")], "new-token");

  auto revoked = Sent("DELETE", "/v1/ws/acme/tokens/7");
  ASSERT_EQ(revoked.size(), 1u);
  EXPECT_EQ(revoked[0].Header("Authorization"), "Bearer new-token");

  auto file = config::Load(ConfigPath());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->workspace, "acme");
  const config::Workspace want{.name = "Acme Inc",
                               .project = "ABC",
                               .token_id = 9,
                               .expires = *ParseDateTime("2030-01-02T03:04:05Z"),
                               .user_id = 42,
                               .user_name = "Ada",
                               .user_code = "ADA"};
  EXPECT_EQ(file->workspaces["acme"], want);
  EXPECT_EQ(s->slug, "acme");
  EXPECT_EQ(s->ws, want);
}

TEST_F(SessionTest, SignInWithTheSameKeyRevokesNothingAndKeepsAGivenTimeout) {
  auto s = LoadFrom(SignedIn());
  std::chrono::milliseconds timeout{};
  s->exchange = [&](const Context&, const LoginOptions& o) -> Result<api::CLIToken> {
    timeout = o.Timeout;
    return IssuedToken(7);
  };
  store->in_file = true;
  auto done = s->SignIn(Bg(), LoginOptions{.Timeout = std::chrono::seconds(3)});
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->in_file);
  EXPECT_EQ(timeout, std::chrono::seconds(3));
  EXPECT_EQ(service.RequestCount(), 0u);
}

TEST_F(SessionTest, SignInToANewWorkspaceMakesItCurrentAndKeepsTheServerArgument) {
  config::Config cfg = SignedIn();
  cfg.workspaces.clear();
  cfg.workspace.clear();
  cfg.server = "https://saved.example/v1";
  auto s = LoadFrom(cfg, Server());
  s->exchange = [](const Context&, const LoginOptions&) -> Result<api::CLIToken> {
    return IssuedToken(9);
  };
  ASSERT_TRUE(s->SignIn(Bg(), {}));
  auto file = config::Load(ConfigPath());
  EXPECT_EQ(file->server, Server());
  EXPECT_EQ(file->workspace, "acme");
  EXPECT_EQ(file->workspaces["acme"].project, "");
  EXPECT_EQ(service.RequestCount(), 0u);
}

TEST_F(SessionTest, AFailedSaveRevokesNothing) {
  auto s = LoadFrom(SignedIn());
  // A regular file where the configuration's directory should be.
  const auto blocker = std::filesystem::path(ConfigPath()).parent_path() / "blocker";
  std::ofstream(blocker) << "";
  s->path = (blocker / "config.toml").string();
  s->exchange = [](const Context&, const LoginOptions&) -> Result<api::CLIToken> {
    return IssuedToken(9);
  };
  auto done = s->SignIn(Bg(), {});
  ASSERT_FALSE(done);
  EXPECT_EQ(service.RequestCount(), 0u) << "the saved token id must stay valid";
  EXPECT_EQ(config::Load(ConfigPath())->workspaces["acme"].token_id, 7);
}

// A sign-in that replaces a token the service then does not revoke still
// signs in, and says that the earlier token stays valid, and why.
TEST_F(SessionTest, AnEarlierTokenNotRevokedIsSaid) {
  auto s = LoadFrom(SignedIn());
  s->exchange = Issuing(9);
  service.On("DELETE", "/v1/ws/acme/tokens/7", Refused());
  auto done = s->SignIn(Bg(), {});
  ASSERT_TRUE(done) << done.error().Text();
  ASSERT_TRUE(done->earlier_valid);
  EXPECT_EQ(done->earlier_valid->Note(),
            "The earlier token of Acme could not be revoked and stays valid until it expires: "
            "500 boom: down");
  EXPECT_EQ(config::Load(ConfigPath())->workspaces["acme"].token_id, 9);

  service.On("DELETE", "/v1/ws/acme/tokens/9", Reply::Json(204, ""));
  s->exchange = Issuing(10);
  done = s->SignIn(Bg(), {});
  ASSERT_TRUE(done) << done.error().Text();
  EXPECT_FALSE(done->earlier_valid);
}

// A sign-in that cannot connect with the token it kept sends no revocation
// of the token it replaced: that one stays valid, and the error says so
// below its cause, which it does not say again.
TEST_F(SessionTest, AnEarlierTokenNotRevokedForWantOfAConnectionIsSaid) {
  auto s = LoadFrom(SignedIn());
  s->exchange = Issuing(9);
  store->get_error = tavro::Error("keyring gone");
  auto done = s->SignIn(Bg(), {});
  store->get_error.reset();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().Text(),
            "keyring gone\nThe earlier token of Acme could not be revoked and stays valid until "
            "it expires.");
  EXPECT_EQ(service.RequestCount(), 0u);
  EXPECT_EQ(config::Load(ConfigPath())->workspaces["acme"].token_id, 9);
}

// The folder that must keep the token is tried before anything is asked of
// the service or the user: the service issued a token that could not be
// kept, and it stayed valid with nothing here naming it.
TEST_F(SessionTest, AFolderThatCannotBeWrittenStopsTheSignInFirst) {
  const auto blocker = std::filesystem::path(ConfigPath()).parent_path() / "blocker";
  const struct {
    const char* name;
    std::string folder;
    std::string reason;
  } cases[] = {
      {"a folder that cannot be made", "/proc/tavro-nowhere/tavro",
       "creating /proc/tavro-nowhere: No such file or directory"},
      {"a file in the folder's place", blocker.string(),
       "creating " + blocker.string() + ": Not a directory"},
  };
  std::filesystem::create_directories(blocker.parent_path());
  std::ofstream(blocker) << "";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = LoadFrom(SignedIn());
    s->path = c.folder + "/config.toml";
    bool exchanged = false;
    s->exchange = [&](const Context&, const LoginOptions&) -> Result<api::CLIToken> {
      exchanged = true;
      return IssuedToken(9);
    };
    auto done = s->SignIn(Bg(), {});
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().Text(), "cannot sign in: cannot write in " + c.folder + ": " + c.reason);
    EXPECT_FALSE(exchanged);
    EXPECT_TRUE(store->tokens.empty());
  }
  EXPECT_EQ(service.RequestCount(), 0u);
}

// A token issued but then not kept, because the store refused it or the
// file could not be saved after all, is revoked with itself: nothing here
// would ever name it again. The workspace's earlier token, which the file
// still names, stays valid and stays in the store: a store that took the
// new one holds the earlier one again, or none when it held none.
TEST_F(SessionTest, ATokenThatCannotBeKeptIsRevoked) {
  const std::string old_key = MemoryTokenStore::Key(Server(), "acme");
  const std::string lock_error =
      "locking " + ConfigPath() + ".lock: it is a symbolic link; a lock file must be a plain file";
  const struct {
    const char* name;
    std::optional<std::string> earlier;  // in the store before the sign-in
    bool store_refuses;
    std::string error;
  } cases[] = {
      {"the store refuses it", "old-token", true, "keyring locked"},
      {"the file's lock turns into a link", "old-token", false, lock_error},
      {"the file's lock turns into a link, no token before", std::nullopt, false, lock_error},
  };
  service.On("DELETE", "/v1/ws/acme/tokens/9", Reply::Json(204, ""));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(ConfigPath() + ".lock");
    service.ClearRequests();
    store->tokens.clear();
    if (c.earlier) store->tokens[old_key] = *c.earlier;
    store->set_error.reset();
    if (c.store_refuses) store->set_error = tavro::Error("keyring locked");
    auto s = LoadFrom(SignedIn());
    s->exchange = [&](const Context&, const LoginOptions&) -> Result<api::CLIToken> {
      // As if the folder changed while the user approved in the browser.
      if (!c.store_refuses) std::filesystem::create_symlink("/nowhere", ConfigPath() + ".lock");
      return IssuedToken(9);
    };
    auto done = s->SignIn(Bg(), {});
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().Text(), c.error);

    auto revoked = Sent("DELETE", "/v1/ws/acme/tokens/9");
    ASSERT_EQ(revoked.size(), 1u);
    EXPECT_EQ(revoked[0].Header("Authorization"), "Bearer new-token");
    EXPECT_EQ(service.RequestCount(), 1u) << "the earlier token is not revoked";
    auto left = store->tokens.find(old_key);
    EXPECT_EQ(left == store->tokens.end() ? std::nullopt : std::optional(left->second), c.earlier);
    EXPECT_EQ(config::Load(ConfigPath())->workspaces["acme"].token_id, 7);
  }
  store->set_error.reset();
}

// A token that cannot be kept and that the service then does not revoke
// either stays valid with nothing here naming it: the error says so below
// the reason it could not be kept.
TEST_F(SessionTest, ATokenNeitherKeptNorRevokedIsSaid) {
  store->set_error = tavro::Error("keyring locked");
  auto s = LoadFrom(SignedIn());
  s->exchange = Issuing(9);
  service.On("DELETE", "/v1/ws/acme/tokens/9", Refused());
  auto done = s->SignIn(Bg(), {});
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().Text(),
            "keyring locked\nThe token of Acme Inc could not be revoked and stays valid until it "
            "expires on 2030-01-02: 500 boom: down");
  EXPECT_EQ(Sent("DELETE", "/v1/ws/acme/tokens/9").size(), 1u);
  store->set_error.reset();
}

// A store that a signal comes to while it is asked: Ctrl-C while the
// keyring reads or stores the token.
class SignalledStore : public MemoryTokenStore {
 public:
  creds::Held Holding(std::string_view server, std::string_view ws) const override {
    if (on_holding) ::raise(on_holding);
    return MemoryTokenStore::Holding(server, ws);
  }
  Result<bool> Set(std::string_view server, std::string_view ws, std::string_view token) override {
    auto stored = MemoryTokenStore::Set(server, ws, token);
    if (on_set) ::raise(on_set);
    return stored;
  }
  int on_holding = 0;
  int on_set = 0;
};

class SignInSignalTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    testing::DefaultEndingSignals();
    store = signalled;
    store->tokens[MemoryTokenStore::Key(Server(), "acme")] = "old-token";
  }
  void TearDown() override {
    for (int sig : kEndingSignals) EXPECT_EQ(testing::HandlerOf(sig), SIG_DFL) << sig;
    TakeSignalPutOff();
    SessionTest::TearDown();
  }
  std::string Stored() { return store->tokens[MemoryTokenStore::Key(Server(), "acme")]; }

  std::shared_ptr<SignalledStore> signalled = std::make_shared<SignalledStore>();
};

// A signal that comes before the save turns the sign-in back, as a save
// that fails does: the new token is revoked with itself, the store holds
// what it held, the file names the earlier token, and the program is left
// to end by the signal. Before, the program ended at once with the new
// token stored and the file naming the earlier one.
TEST_F(SignInSignalTest, ASignalWhileTheTokenIsStoredWithdrawsIt) {
  const struct {
    const char* name;
    int SignalledStore::*when;
    int sig;
  } cases[] = {
      {"while the store is read", &SignalledStore::on_holding, SIGTERM},
      {"while the token is stored", &SignalledStore::on_set, SIGINT},
  };
  service.On("DELETE", "/v1/ws/acme/tokens/9", Reply::Json(204, ""));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.ClearRequests();
    signalled->on_holding = signalled->on_set = 0;
    (*signalled).*c.when = c.sig;
    auto s = LoadFrom(SignedIn());
    s->exchange = Issuing(9);
    auto done = s->SignIn(Bg(), {});
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().Text(), "the sign-in was interrupted, and nothing of it was kept");
    auto revoked = Sent("DELETE", "/v1/ws/acme/tokens/9");
    ASSERT_EQ(revoked.size(), 1u);
    EXPECT_EQ(revoked[0].Header("Authorization"), "Bearer new-token");
    EXPECT_EQ(service.RequestCount(), 1u) << "the earlier token stays valid";
    EXPECT_EQ(Stored(), "old-token");
    EXPECT_EQ(config::Load(ConfigPath())->workspaces["acme"].token_id, 7);
    EXPECT_EQ(TakeSignalPutOff(), c.sig);
  }
}

// A withdrawal that the service refuses says that the token stays valid.
TEST_F(SignInSignalTest, AWithdrawalThatFailsSaysTheTokenStaysValid) {
  signalled->on_set = SIGHUP;
  service.On("DELETE", "/v1/ws/acme/tokens/9", Refused());
  auto s = LoadFrom(SignedIn());
  s->exchange = Issuing(9);
  auto done = s->SignIn(Bg(), {});
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().Text(),
            "the sign-in was interrupted, and nothing of it was kept\nThe token of Acme Inc could "
            "not be revoked and stays valid until it expires on 2030-01-02: 500 boom: down");
  EXPECT_EQ(Stored(), "old-token");
  EXPECT_EQ(TakeSignalPutOff(), SIGHUP);
}

// A signal once the file names the new token lets the sign-in end whole:
// the earlier token, which nothing names any more, is still revoked.
TEST_F(SignInSignalTest, ASignalOnceTheTokenIsKeptEndsTheSignInWhole) {
  service.On("DELETE", "/v1/ws/acme/tokens/7", [](const testing::RecordedRequest&) {
    ::kill(::getpid(), SIGQUIT);
    return Reply::Json(204, "");
  });
  auto s = LoadFrom(SignedIn());
  s->exchange = Issuing(9);
  auto done = s->SignIn(Bg(), {});
  ASSERT_TRUE(done) << done.error().Text();
  EXPECT_FALSE(done->earlier_valid);
  EXPECT_EQ(Sent("DELETE", "/v1/ws/acme/tokens/7").size(), 1u);
  EXPECT_EQ(Stored(), "new-token");
  EXPECT_EQ(config::Load(ConfigPath())->workspaces["acme"].token_id, 9);
  EXPECT_EQ(TakeSignalPutOff(), SIGQUIT);
}

// While the user finds the sign-in code, other commands go on: what they
// save stays, and the sign-in adds its own change to it.
TEST_F(SessionTest, SignInKeepsWhatOthersSavedWhileItWaited) {
  config::Config cfg = SignedIn();
  cfg.workspaces["beta"] = config::Workspace{.name = "Beta", .project = "OLD", .user_id = 5};
  auto s = LoadFrom(cfg, "", "beta");
  s->exchange = [&](const Context&, const LoginOptions&) -> Result<api::CLIToken> {
    auto other = config::Update(ConfigPath(), [](config::Config& c) {
      c.workspaces["acme"].project = "XYZ";
      c.workspaces["beta"].project = "NEW";
      c.workspaces["gamma"] = config::Workspace{.name = "Gamma"};
      c.lang = "tr";
      return Status{};
    });
    EXPECT_TRUE(other);
    return IssuedToken(9);
  };
  ASSERT_TRUE(s->SignIn(Bg(), {}));
  auto file = config::Load(ConfigPath());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->workspace, "acme");
  EXPECT_EQ(file->lang, "tr");
  EXPECT_EQ(file->workspaces["acme"].project, "XYZ");
  EXPECT_EQ(file->workspaces["acme"].token_id, 9);
  EXPECT_EQ(file->workspaces["beta"].project, "NEW");
  EXPECT_TRUE(file->workspaces.contains("gamma"));
  EXPECT_EQ(s->cfg, *file);
  // The token revoked is the one that the file named when it was replaced.
  EXPECT_EQ(Sent("DELETE", "/v1/ws/acme/tokens/7").size(), 1u);
}

TEST_F(SessionTest, AFailedExchangeChangesNothing) {
  auto s = LoadFrom(SignedIn());
  s->exchange = [](const Context&, const LoginOptions&) -> Result<api::CLIToken> {
    return Fail("denied");
  };
  auto done = s->SignIn(Bg(), {});
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().Text(), "denied");
  EXPECT_TRUE(store->tokens.empty());
  EXPECT_EQ(s->cfg, *config::Load(ConfigPath()));
}

// --- plain client, addresses, revocation ------------------------------------

TEST_F(SessionTest, RawUsesTheServerWithoutTrailingSlashesAndTheToken) {
  config::Config cfg = SignedIn();
  cfg.server = Server() + "//";
  auto s = Connected(cfg);
  auto raw = s->Raw();
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->BaseURL, Server());
  EXPECT_EQ(raw->Token, "tok");
}

TEST_F(SessionTest, AppURLDropsOneSlashAndIsAskedOnce) {
  auto s = Connected();
  service.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example//"})"));
  EXPECT_EQ(*s->AppURL(Bg()), "https://app.example/");
  EXPECT_EQ(*s->ItemURL(Bg(), "abc-1"), "https://app.example//w/acme/items/abc-1");
  EXPECT_EQ(service.RequestCount(), 1u);
}

TEST_F(SessionTest, AnEmptyOrFailedAppURLIsNotKept) {
  auto s = Connected();
  service.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":""})"));
  EXPECT_EQ(*s->AppURL(Bg()), "");
  service.On("GET", "/v1/cli", Reply::Json(500, R"({"code":"boom","message":"down"})"));
  auto failed = s->ItemURL(Bg(), "ABC-1");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Text(), "500 boom: down");
  service.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
  EXPECT_EQ(*s->ItemURL(Bg(), "ABC-1"), "https://app.example/w/acme/items/ABC-1");
  EXPECT_EQ(service.RequestCount(), 3u);
}

// The code is one segment of the page's path: typed with a blank, "?",
// "#" or "/" it made a query, a fragment or another path of the address.
TEST_F(SessionTest, ItemURLPutsTheCodeAsOneEscapedSegment) {
  auto s = Connected();
  service.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
  const struct {
    std::string_view code, want;
  } cases[] = {
      {"WEB-12", "WEB-12"},
      {"WEB 12?x=1#y", "WEB%2012%3Fx=1%23y"},
      {"../admin", "..%2Fadmin"},
      {"..", "%2E%2E"},
      {".", "%2E"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(*s->ItemURL(Bg(), c.code), "https://app.example/w/acme/items/" + std::string(c.want));
}

TEST_F(SessionTest, ItemURLWithoutTheServiceFails) {
  config::Config cfg = SignedIn();
  cfg.server = "http://127.0.0.1:1/v1";
  auto s = Connected(cfg);
  EXPECT_FALSE(s->ItemURL(Bg(), "ABC-1"));
}

// A refused revocation leaves the token valid on the service's side: the
// caller hears of it, to tell the user.
TEST_F(SessionTest, RevokeReturnsTheRefusal) {
  auto s = Connected();
  service.On("DELETE", "/v1/ws/acme/tokens/5", Reply::Json(500, R"({"code":"boom","message":"down"})"));
  auto revoked = s->Revoke(Bg(), 5);
  ASSERT_FALSE(revoked);
  EXPECT_EQ(revoked.error().Text(), "500 boom: down");
  EXPECT_EQ(Sent("DELETE", "/v1/ws/acme/tokens/5").size(), 1u);
  service.On("DELETE", "/v1/ws/acme/tokens/6", Reply::Json(204, ""));
  EXPECT_TRUE(s->Revoke(Bg(), 6));
}

// The line that says a token stays valid names the workspace, the day it
// expires when that is known, and the cause.
TEST(Unrevoked, SaysTheTokenStaysValidAndWhy) {
  const DateTime expires = *ParseDateTime("2030-01-02T03:04:05Z");
  const tavro::Error cause("500 boom: down");
  EXPECT_EQ((Unrevoked{"Acme", expires, cause}.Note()),
            "The token of Acme could not be revoked and stays valid until it expires on "
            "2030-01-02: 500 boom: down");
  EXPECT_EQ((Unrevoked{"Acme", {}, cause}.Note()),
            "The token of Acme could not be revoked and stays valid until it expires: "
            "500 boom: down");
  EXPECT_EQ(
      (Unrevoked{.ws_name = "Acme", .expires = expires, .cause = cause, .earlier = true}.Note()),
            "The earlier token of Acme could not be revoked and stays valid until it expires on "
            "2030-01-02: 500 boom: down");
  EXPECT_EQ((Unrevoked{.ws_name = "Acme", .expires = expires, .earlier = true}.Note()),
            "The earlier token of Acme could not be revoked and stays valid until it expires on "
            "2030-01-02.");
  // Whose token it is follows .earlier, with a cause or without one.
  EXPECT_EQ((Unrevoked{.ws_name = "Acme", .expires = expires}.Note()),
            "The token of Acme could not be revoked and stays valid until it expires on "
            "2030-01-02.");
  EXPECT_EQ((Unrevoked{.ws_name = "Acme"}.Note()),
            "The token of Acme could not be revoked and stays valid until it expires.");
  EXPECT_EQ((Unrevoked{.ws_name = "Acme", .earlier = true}.Note()),
            "The earlier token of Acme could not be revoked and stays valid until it expires.");
  // The keyring keeps a token it could not be asked for until it is
  // deleted, whatever its expiry.
  const tavro::Error unread("secret service: no session bus");
  EXPECT_EQ(
      (Unrevoked{.ws_name = "Acme", .expires = expires, .cause = unread, .unread = true}.Note()),
      "The token of Acme could not be revoked because the keyring could not be read: it stays "
      "valid until it expires on 2030-01-02, and stored until it is deleted: secret service: no "
      "session bus");
  EXPECT_EQ((Unrevoked{.ws_name = "Acme", .cause = unread, .unread = true}.Note()),
            "The token of Acme could not be revoked because the keyring could not be read: it "
            "stays valid until it expires, and stored until it is deleted: secret service: no "
            "session bus");
}

TEST_F(SessionTest, OperationsOfAnUnconnectedSessionFailAsNotSignedIn) {
  auto s = LoadFrom(SignedIn());
  auto projects = s->Projects(Bg());
  ASSERT_FALSE(projects);
  EXPECT_TRUE(projects.error().Is(ErrNotSignedIn()));
  EXPECT_FALSE(s->Item(Bg(), "ABC-1"));
  EXPECT_EQ(service.RequestCount(), 0u);
}

// --- the caches ---------------------------------------------------------------

TEST_F(SessionTest, ASuccessWithoutItsRecordFailsAndIsNotKept) {
  auto s = Connected();
  struct Case {
    const char* name;
    Reply reply;
  } cases[] = {
      {"another success status", Reply::Json(201, R"({"projects":[]})")},
      {"not JSON", Reply{.status = 200, .headers = {{"Content-Type", "text/plain"}}, .body = "{}"}},
      {"no content", Reply{.status = 204}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.On("GET", "/v1/ws/acme/projects", c.reply);
    auto projects = s->Projects(Bg());
    ASSERT_FALSE(projects);
    EXPECT_TRUE(projects.error().Text().starts_with("unexpected answer from the service: "))
        << projects.error().Text();
  }
  service.On("GET", "/v1/ws/acme/projects", Reply::Json(200, R"({"projects":[{"code":"ABC"}]})"));
  auto projects = s->Projects(Bg());
  ASSERT_TRUE(projects);
  EXPECT_EQ((*projects)->size(), 1u);
  EXPECT_EQ(service.RequestCount(), 4u);
}

TEST_F(SessionTest, AnEmptyListFillsTheCache) {
  auto s = Connected();
  service.On("GET", "/v1/ws/acme/members",
             Reply::Json(200, R"({"members":[{"userCode":"X","status":"invited"}]})"));
  ASSERT_TRUE(s->Members(Bg()));
  auto again = s->Members(Bg());
  ASSERT_TRUE(again);
  EXPECT_TRUE((*again)->empty());
  EXPECT_EQ(service.RequestCount(), 1u);
}

TEST_F(SessionTest, ConcurrentFirstUsesFetchEachCacheOnce) {
  auto s = Connected();
  auto slow = [](std::string body) {
    Reply r = Reply::Json(200, std::move(body));
    r.delay = std::chrono::milliseconds(50);
    return r;
  };
  service.On("GET", "/v1/ws/acme/projects", slow(R"({"projects":[{"id":1,"code":"ABC"}]})"));
  service.On(
      "GET", "/v1/ws/acme/members",
      slow(R"({"members":[{"userId":42,"userCode":"ME","email":"me@x","status":"active"}]})"));
  service.On("GET", "/v1/cli", slow(R"({"appUrl":"https://app.example"})"));

  constexpr int kThreads = 12;
  std::vector<SharedList<api::Project>> projects(kThreads);
  std::vector<SharedList<api::Member>> members(kThreads);
  std::vector<std::string> urls(kThreads);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      // Each thread takes the caches in a different order, through the
      // operations that read them as well as directly.
      for (int k = 0; k < 3; ++k) {
        switch ((i + k) % 3) {
          case 0: {
            auto found = s->Project(Bg(), "abc");
            auto all = s->Projects(Bg());
            if (found && all)
              projects[i] = *all;
            else
              ++failures;
            break;
          }
          case 1: {
            auto found = s->User(Bg(), "me@x");
            auto all = s->Members(Bg());
            if (found && all)
              members[i] = *all;
            else
              ++failures;
            break;
          }
          case 2: {
            auto url = s->ItemURL(Bg(), "ABC-1");
            if (url)
              urls[i] = *url;
            else
              ++failures;
            break;
          }
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(Sent("GET", "/v1/ws/acme/projects").size(), 1u);
  EXPECT_EQ(Sent("GET", "/v1/ws/acme/members").size(), 1u);
  EXPECT_EQ(Sent("GET", "/v1/cli").size(), 1u);
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(projects[i].get(), projects[0].get()) << "one list, shared";
    EXPECT_EQ(members[i].get(), members[0].get());
    EXPECT_EQ(urls[i], "https://app.example/w/acme/items/ABC-1");
  }
}

}  // namespace
}  // namespace tavro::work
