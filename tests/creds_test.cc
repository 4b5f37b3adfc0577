#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/file_lock.h"
#include "creds/deadline.h"
#include "creds/secret_service.h"
#include "creds/store.h"
#include "creds/token_file.h"
#include "tests/support/child_processes.h"
#include "tests/support/eventually.h"
#include "tests/support/files.h"
#include "tests/support/private_keyring.h"

namespace tavro::creds {
namespace {

namespace fs = std::filesystem;
using testing::ModeOf;
using testing::ReadFile;
using testing::WriteFile;
using namespace std::chrono_literals;

// Sets or unsets one environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// An in-memory credential store that can be told to refuse new secrets.
class FakeKeyring : public Keyring {
 public:
  Result<std::string> Get(std::string_view service, std::string_view account) override {
    std::lock_guard hold(mu_);
    if (fail_lookups) return Fail("lookup timed out");
    auto it = entries_.find(Name(service, account));
    if (it == entries_.end()) return Fail(Wrap("fake", ErrNoEntry()));
    return it->second;
  }
  Status Set(std::string_view service, std::string_view account, std::string_view secret) override {
    std::lock_guard hold(mu_);
    if (refuse) return Fail("refused");
    entries_[Name(service, account)] = std::string(secret);
    return {};
  }
  Status Delete(std::string_view service, std::string_view account) override {
    std::lock_guard hold(mu_);
    if (refuse_deletes) return Fail("delete refused");
    if (entries_.erase(Name(service, account)) == 0) return Fail("no entry");
    return {};
  }

  void Put(std::string_view account, std::string_view secret) { entries_[Name("tavro", account)] = secret; }
  std::optional<std::string> Find(std::string_view account) {
    auto it = entries_.find(Name("tavro", account));
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }

  std::atomic<bool> refuse = false;
  std::atomic<bool> fail_lookups = false;  // Get fails, though entries are there
  std::atomic<bool> refuse_deletes = false;

 private:
  static std::string Name(std::string_view service, std::string_view account) {
    return std::string(service) + "|" + std::string(account);
  }
  std::mutex mu_;
  std::map<std::string, std::string> entries_;
};

// Deletes what `store` holds for the workspace now, as a sign-out does:
// true when nothing is left and nothing failed.
bool SignOut(Store& store, std::string_view server, std::string_view slug) {
  auto deleted = store.Delete(server, slug, store.Holding(server, slug));
  return deleted && !*deleted;
}

class CredsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "/creds_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    file_ = dir_ + "/conf/tavro/credentials.json";
    keyring_ = std::make_shared<FakeKeyring>();
    store_.emplace(file_, keyring_);
  }
  void TearDown() override {
    // The keyring daemon of the private-bus test goes away with its bus and
    // may still be saving its keyring file then: remove until none is left,
    // for as long as a busy machine may take to end it.
    std::error_code ec;
    if (testing::Eventually([&] {
          fs::remove_all(dir_, ec);
          return !ec && !fs::exists(dir_);
        }))
      return;
    ADD_FAILURE() << "cannot remove " << dir_ << ": " << ec.message();
  }

  std::string dir_;
  std::string file_;
  ScopedEnv no_env_token_{"TAVRO_TOKEN", nullptr};
  std::shared_ptr<FakeKeyring> keyring_;
  std::optional<Store> store_;
};

TEST_F(CredsStore, EnvironmentTokenServesEveryServerAndSlug) {
  ScopedEnv env("TAVRO_TOKEN", "from-env");
  keyring_->Put("https://a.test/v1#acme", "from-keyring");
  EXPECT_EQ(store_->Get("https://a.test/v1", "acme"), "from-env");
  EXPECT_EQ(store_->Get("https://other.test/v1", "nobody"), "from-env");
}

TEST_F(CredsStore, EmptyEnvironmentTokenCountsAsUnset) {
  ScopedEnv env("TAVRO_TOKEN", "");
  auto got = store_->Get("https://a.test/v1", "acme");
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().Is(ErrNoToken()));
}

TEST_F(CredsStore, KeyringAnswersBeforeTheFileIsRead) {
  keyring_->Put("https://a.test/v1#acme", "from-keyring");
  WriteFile(file_, "not json");
  EXPECT_EQ(store_->Get("https://a.test/v1", "acme"), "from-keyring");
}

TEST_F(CredsStore, NothingStoredIsNotSignedIn) {
  auto got = store_->Get("https://a.test/v1", "acme");
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().Is(ErrNoToken()));
  EXPECT_EQ(got.error().Text(), "not signed in");
  // Identity, not text: an error that merely reads the same is another one.
  EXPECT_FALSE(Error("not signed in").Is(ErrNoToken()));
  EXPECT_TRUE(Wrap("connecting", got.error()).Is(ErrNoToken()));
}

// A keyring lookup that fails is no "no token": with none in the file the
// lookup's failure is the answer, told apart from ErrNoToken, since the
// keyring may well hold one. A token in the file still serves.
TEST_F(CredsStore, ALookupThatFailsIsNotNoToken) {
  keyring_->Put("s#w", "in-keyring");
  keyring_->fail_lookups = true;
  auto got = store_->Get("s", "w");
  ASSERT_FALSE(got);
  EXPECT_FALSE(got.error().Is(ErrNoToken()));
  EXPECT_TRUE(got.error().As<KeyringUnread>());
  EXPECT_EQ(got.error().Text(), "lookup timed out");

  WriteFile(file_, R"({"s#w": "in-file"})");
  EXPECT_EQ(store_->Get("s", "w"), "in-file");

  keyring_->fail_lookups = false;
  auto none = store_->Get("s", "other");
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().Is(ErrNoToken()));
  EXPECT_FALSE(none.error().As<KeyringUnread>());
}

TEST_F(CredsStore, SetInKeyringCreatesNoFile) {
  EXPECT_EQ(store_->Set("https://a.test/v1", "acme", "tok"), false);
  EXPECT_EQ(keyring_->Find("https://a.test/v1#acme"), "tok");
  EXPECT_FALSE(fs::exists(fs::path(file_).parent_path()));
  EXPECT_EQ(store_->Get("https://a.test/v1", "acme"), "tok");
}

TEST_F(CredsStore, SetInKeyringTakesTheKeyOutOfTheFile) {
  WriteFile(file_, R"({"https://a.test/v1#acme": "old", "https://a.test/v1#beta": "kept"})");
  EXPECT_EQ(store_->Set("https://a.test/v1", "acme", "new"), false);
  EXPECT_EQ(ReadFile(file_), "{\n  \"https://a.test/v1#beta\": \"kept\"\n}");
  EXPECT_EQ(store_->Get("https://a.test/v1", "acme"), "new");
}

TEST_F(CredsStore, RefusedTokenGoesToAPrivateFile) {
  keyring_->refuse = true;
  EXPECT_EQ(store_->Set("https://a.test/v1", "acme", "tok"), true);
  EXPECT_EQ(ReadFile(file_), "{\n  \"https://a.test/v1#acme\": \"tok\"\n}");
  EXPECT_EQ(ModeOf(file_), 0600u);
  EXPECT_EQ(ModeOf(fs::path(file_).parent_path()), 0700u);
  EXPECT_EQ(ModeOf(fs::path(file_).parent_path().parent_path()), 0700u);
  EXPECT_EQ(store_->Get("https://a.test/v1", "acme"), "tok");
}

// A link planted in the lock's place is refused, not followed: following
// it would create a file wherever it points.
TEST_F(CredsStore, ALinkInTheLocksPlaceIsRefused) {
  keyring_->refuse = true;
  fs::create_directories(fs::path(file_).parent_path());
  fs::create_symlink(dir_ + "/planted", file_ + ".lock");
  auto set = store_->Set("https://a.test/v1", "acme", "tok");
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().Text(),
            "locking " + file_ + ".lock: it is a symbolic link; a lock file must be a plain file");
  EXPECT_FALSE(fs::exists(dir_ + "/planted"));
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(CredsStore, FileIsSortedIndentedAndEndsWithoutLineFeed) {
  keyring_->refuse = true;
  ASSERT_TRUE(store_->Set("https://z.test/v1", "b", "t<1>"));
  ASSERT_TRUE(store_->Set("https://a.test/v1", "b", "t\"2\""));
  ASSERT_TRUE(store_->Set("https://a.test/v1", "a", "t3"));
  EXPECT_EQ(ReadFile(file_),
            "{\n"
            "  \"https://a.test/v1#a\": \"t3\",\n"
            "  \"https://a.test/v1#b\": \"t\\\"2\\\"\",\n"
            "  \"https://z.test/v1#b\": \"t\\u003c1\\u003e\"\n"
            "}");
  EXPECT_EQ(store_->Get("https://z.test/v1", "b"), "t<1>");
  EXPECT_EQ(store_->Get("https://a.test/v1", "b"), "t\"2\"");

  for (auto [server, slug] : {std::pair{"https://z.test/v1", "b"}, {"https://a.test/v1", "b"},
                              {"https://a.test/v1", "a"}})
    ASSERT_TRUE(SignOut(*store_, server, slug));
  EXPECT_EQ(ReadFile(file_), "{}");
}

TEST_F(CredsStore, AnExistingFileIsReplacedWithOwnerOnlyMode) {
  WriteFile(file_, "{}");
  chmod(file_.c_str(), 0644);
  keyring_->refuse = true;
  ASSERT_TRUE(store_->Set("s", "w", "tok"));
  EXPECT_EQ(ModeOf(file_), 0600u);
}

TEST_F(CredsStore, DeleteRemovesFromKeyringAndFile) {
  keyring_->Put("s#w", "in-keyring");
  WriteFile(file_, R"({"s#w": "in-file", "s#other": "kept"})");
  ASSERT_TRUE(SignOut(*store_, "s", "w"));
  EXPECT_EQ(keyring_->Find("s#w"), std::nullopt);
  EXPECT_EQ(ReadFile(file_), "{\n  \"s#other\": \"kept\"\n}");
  auto got = store_->Get("s", "w");
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().Is(ErrNoToken()));
}

// A sign-out deletes from each place only the token that it held when the
// sign-out began: a sign-in that put its own token there meanwhile keeps
// it, and a keyring whose lookup failed keeps whatever it holds. The
// keyring's failure to give up the token is the answer, the file's
// deletion going on all the same.
TEST_F(CredsStore, DeleteTakesOnlyTheTokenSignedOutOf) {
  const struct {
    const char* name;
    std::function<void(FakeKeyring&, const std::string& file)> meanwhile;
    std::optional<std::string> keyring, file;  // left afterwards
    std::string kept;  // the keyring's failure, if any
    bool unread_before = false;  // the keyring's lookup fails before the sign-out
  } cases[] = {
      {"nothing meanwhile", [](FakeKeyring&, const std::string&) {}, std::nullopt, std::nullopt},
      {"a sign-in meanwhile, to the keyring",
       [](FakeKeyring& k, const std::string&) { k.Put("s#w", "newer"); }, "newer", std::nullopt},
      {"a sign-in meanwhile, to the file",
       [](FakeKeyring&, const std::string& f) {
         WriteFile(f, R"({"s#w": "newer", "s#other": "kept"})");
       },
       std::nullopt, "newer"},
      {"the keyring will not delete",
       [](FakeKeyring& k, const std::string&) { k.refuse_deletes = true; }, "in-keyring",
       std::nullopt, "delete refused"},
      {"the keyring does not answer any more",
       [](FakeKeyring& k, const std::string&) { k.fail_lookups = true; }, "in-keyring",
       std::nullopt, "lookup timed out"},
      {"the keyring could not be read before", [](FakeKeyring&, const std::string&) {},
       "in-keyring", std::nullopt, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    keyring_ = std::make_shared<FakeKeyring>();
    store_.emplace(file_, keyring_);
    keyring_->Put("s#w", "in-keyring");
    WriteFile(file_, R"({"s#w": "in-file", "s#other": "kept"})");
    keyring_->fail_lookups = c.unread_before;
    const Held held = store_->Holding("s", "w");
    keyring_->fail_lookups = false;
    c.meanwhile(*keyring_, file_);
    auto deleted = store_->Delete("s", "w", held);
    ASSERT_TRUE(deleted) << deleted.error().Text();
    EXPECT_EQ(*deleted ? (*deleted)->Text() : "", c.kept);
    keyring_->fail_lookups = false;
    EXPECT_EQ(keyring_->Find("s#w"), c.keyring);
    auto tokens = ReadTokenFile(file_);
    ASSERT_TRUE(tokens);
    const std::string* in_file = tokens->find("s#w");
    EXPECT_EQ(in_file ? std::optional(*in_file) : std::nullopt, c.file);
    EXPECT_TRUE(tokens->find("s#other"));
  }
}

TEST_F(CredsStore, DeleteOfATokenStoredNowhereSucceedsAndCreatesNothing) {
  EXPECT_TRUE(SignOut(*store_, "s", "w"));
  EXPECT_FALSE(fs::exists(fs::path(file_).parent_path()));

  WriteFile(file_, R"({"s#other": "kept"})");
  const auto before = fs::last_write_time(file_);
  EXPECT_TRUE(SignOut(*store_, "s", "w"));
  EXPECT_EQ(fs::last_write_time(file_), before);
  EXPECT_FALSE(fs::exists(file_ + ".lock"));
}

// A Set that must be undone (the sign-in could not save the file that names
// the new token) gives each place back what it held: not TAVRO_TOKEN, which
// is no place of the store, and nothing taken out of a place whose lookup
// failed, where a token may well be.
TEST_F(CredsStore, RestoreGivesEachPlaceBackWhatItHeld) {
  const std::string key = "s#w";
  const struct {
    const char* name;
    std::optional<std::string> keyring, file;  // before the Set
    bool refuse = false, fail_lookups = false;
    const char* env_token = nullptr;
  } cases[] = {
      {"the keyring held one", "in-keyring", std::nullopt},
      {"the keyring held none, the file one", std::nullopt, "in-file"},
      {"the keyring refuses, the file held one", std::nullopt, "in-file", true},
      {"the keyring refuses, nothing held", std::nullopt, std::nullopt, true},
      {"the keyring's lookup fails", "in-keyring", std::nullopt, true, true},
      {"the keyring's lookup fails, the file held one", "in-keyring", "in-file", true, true},
      {"TAVRO_TOKEN is set", std::nullopt, "in-file", true, false, "from-env"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    keyring_ = std::make_shared<FakeKeyring>();
    store_.emplace(file_, keyring_);
    fs::remove(file_);
    if (c.keyring) keyring_->Put(key, *c.keyring);
    if (c.file) WriteFile(file_, R"({"s#w": ")" + *c.file + R"(", "s#other": "kept"})");
    keyring_->refuse = c.refuse;
    keyring_->fail_lookups = c.fail_lookups;
    ScopedEnv env("TAVRO_TOKEN", c.env_token);
    const Held held = store_->Holding("s", "w");
    ASSERT_TRUE(store_->Set("s", "w", "new"));
    EXPECT_TRUE(store_->Restore("s", "w", held, "new"));
    keyring_->fail_lookups = false;
    EXPECT_EQ(keyring_->Find(key), c.keyring);
    auto tokens = ReadTokenFile(file_);
    ASSERT_TRUE(tokens);
    const std::string* in_file = tokens->find(key);
    EXPECT_EQ(in_file ? std::optional(*in_file) : std::nullopt, c.file);
  }
}

// A file that could not be read when the sign-in began, and that holds the
// revoked token since, loses it all the same: a revoked token is of no use
// there.
TEST_F(CredsStore, RestoreTakesTheRevokedTokenOutOfAFileThatCouldNotBeRead) {
  keyring_->refuse = true;
  const Held held{std::nullopt, Fail("reading credentials.json: Input/output error")};
  ASSERT_TRUE(store_->Set("s", "w", "new"));
  EXPECT_TRUE(store_->Restore("s", "w", held, "new"));
  EXPECT_EQ(ReadFile(file_), "{}");
}

// What another process put in a place since the Set stays there.
TEST_F(CredsStore, RestoreLeavesAnotherToken) {
  keyring_->refuse = true;
  const Held held = store_->Holding("s", "w");
  ASSERT_TRUE(store_->Set("s", "w", "new"));
  ASSERT_TRUE(store_->Set("s", "w", "another"));
  EXPECT_TRUE(store_->Restore("s", "w", held, "new"));
  EXPECT_EQ(store_->Get("s", "w"), "another");
}

TEST_F(CredsStore, ServerAddressIsTakenAsConfigured) {
  EXPECT_EQ(TokenKey("https://a.test/v1", "acme"), "https://a.test/v1#acme");
  EXPECT_EQ(TokenKey("https://a.test/v1/", "acme"), "https://a.test/v1/#acme");
  keyring_->refuse = true;
  ASSERT_TRUE(store_->Set("https://a.test/v1/", "acme", "tok"));
  EXPECT_FALSE(store_->Get("https://a.test/v1", "acme"));
  EXPECT_EQ(store_->Get("https://a.test/v1/", "acme"), "tok");
}

TEST_F(CredsStore, CredentialsFileLiesBesideTheConfiguration) {
  EXPECT_EQ(CredentialsFileBeside("/home/u/.config/tavro/config.toml"), "/home/u/.config/tavro/credentials.json");
  EXPECT_EQ(CredentialsFileBeside("config.toml"), "./credentials.json");
}

TEST_F(CredsStore, NullFileIsAnEmptyTable) {
  WriteFile(file_, "null");
  EXPECT_TRUE(store_->Get("s", "w").error().Is(ErrNoToken()));
  keyring_->refuse = true;
  ASSERT_TRUE(store_->Set("s", "w", "tok"));
  EXPECT_EQ(ReadFile(file_), "{\n  \"s#w\": \"tok\"\n}");
}

// A file that is there but is not one object of texts stops every operation
// that needs it, with the JSON reader's message, and is left as it was.
TEST_F(CredsStore, BrokenFileFailsWhereItIsNeeded) {
  for (std::string_view content : {"", "   ", "{", "[]", "\"tok\"", R"({"s#w": 1})", R"({"s#w": null, "x": []})"}) {
    SCOPED_TRACE(::testing::Message() << "content: '" << content << "'");
    WriteFile(file_, content);

    keyring_->refuse = false;
    auto got = store_->Get("s", "w");
    ASSERT_FALSE(got);
    EXPECT_FALSE(got.error().Is(ErrNoToken()));
    EXPECT_EQ(got.error().Text().rfind("json: ", 0), 0u) << got.error().Text();

    // The keyring takes the token, but cleaning the file fails.
    EXPECT_FALSE(store_->Set("s", "w", "tok"));
    EXPECT_FALSE(store_->Delete("s", "w", store_->Holding("s", "w")));
    keyring_->refuse = true;
    EXPECT_FALSE(store_->Set("s", "w", "tok"));
    EXPECT_EQ(ReadFile(file_), content);
  }
}

TEST_F(CredsStore, UnreadableFileFailsWithTheSystemsMessage) {
  fs::create_directories(file_);  // a folder where the file should be
  auto got = store_->Get("s", "w");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Text(), "reading " + file_ + ": Is a directory");
}

// The credentials file is read as the configuration file is: what is not a
// regular file of a bounded size is refused at once, naming the file.
TEST_F(CredsStore, OnlyARegularFileOfABoundedSizeIsRead) {
  fs::create_directories(fs::path(file_).parent_path());
  const struct {
    const char* name;
    std::function<void()> make;
    std::string error;
  } cases[] = {
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file_); },
       "it is a character device, not a regular file"},
      {"a named pipe that nothing writes", [&] { ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0); },
       "it is a named pipe, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file_);
    c.make();
    EXPECT_TRUE(testing::InBoundedChild([&] {
      auto got = store_->Get("s", "w");
      EXPECT_EQ(got ? std::string("no error") : got.error().Text(),
                "reading " + file_ + ": " + c.error);
      return !HasFailure();
    }));
  }
}

TEST_F(CredsStore, ConcurrentSetsAreAllKept) {
  keyring_->refuse = true;
  constexpr int kThreads = 8, kEach = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        EXPECT_TRUE(store_->Set("s", "w" + std::to_string(t) + "-" + std::to_string(i), "tok"));
    });
  for (auto& t : threads) t.join();

  auto tokens = ReadTokenFile(file_);
  ASSERT_TRUE(tokens);
  EXPECT_EQ(tokens->size(), std::size_t{kThreads * kEach});
}

// Each process has its own Store, so only the lock on the file keeps one
// writer from replacing the file with a table that lacks the other's keys.
TEST_F(CredsStore, WritersInTwoProcessesKeepEachOthersTokens) {
  constexpr int kWriters = 2, kEach = 25;
  testing::InChildProcesses(kWriters, [&](int p) {
    auto refusing = std::make_shared<FakeKeyring>();
    refusing->refuse = true;
    Store store(file_, refusing);
    for (int i = 0; i < kEach; ++i)
      if (!store.Set("s", "p" + std::to_string(p) + "-" + std::to_string(i), "tok")) return false;
    return true;
  });
  auto tokens = ReadTokenFile(file_);
  ASSERT_TRUE(tokens);
  EXPECT_EQ(tokens->size(), std::size_t{kWriters * kEach});
}

TEST_F(CredsStore, FileLockShutsOutOtherProcesses) {
  auto try_lock_in_child = [&] {
    pid_t pid = fork();
    if (pid == 0) {
      int fd = open((file_ + ".lock").c_str(), O_RDWR);
      if (fd < 0) _exit(2);
      _exit(flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  {
    auto lock = config::FileLock::Acquire(file_);
    ASSERT_TRUE(lock) << lock.error().Text();
    EXPECT_EQ(ModeOf(file_ + ".lock"), 0600u);
    EXPECT_EQ(try_lock_in_child(), 1);
  }
  EXPECT_EQ(try_lock_in_child(), 0);
}

TEST(RunWithin, ReturnsTheAnswerOfAQuickCall) {
  bool gave_up = false;
  auto r = RunWithin<int>(1s, [] { return Result<int>(7); }, [&] { gave_up = true; }, "quick");
  EXPECT_EQ(r, 7);
  EXPECT_FALSE(gave_up);

  auto failed = RunWithin<void>(1s, [] { return Status(Fail("refused")); }, nullptr, "quick");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Text(), "refused");
}

TEST(RunWithin, GivesUpOnACallThatHangs) {
  struct Gate {
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
  };
  auto gate = std::make_shared<Gate>();
  auto release = [gate] {
    std::lock_guard hold(gate->mu);
    gate->open = true;
    gate->cv.notify_all();
  };
  const auto start = std::chrono::steady_clock::now();
  auto r = RunWithin<int>(
      100ms,
      [gate] {
        std::unique_lock hold(gate->mu);
        gate->cv.wait(hold, [&] { return gate->open; });
        return Result<int>(1);
      },
      release, "keyring");
  // A bound only against a wait for the call itself, which never ends.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Text(), "keyring: no answer within 100 ms");
  {
    std::lock_guard hold(gate->mu);
    EXPECT_TRUE(gate->open);  // give_up ran
  }
}

class NoSessionBus : public CredsStore {
 protected:
  ScopedEnv no_address_{"DBUS_SESSION_BUS_ADDRESS", nullptr};
};

TEST_F(NoSessionBus, SystemStoreFallsBackToTheFileAtOnce) {
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir_.c_str());
  EXPECT_FALSE(SessionBusAvailable());
  Store store(file_);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(store.Set("https://a.test/v1", "acme", "tok"), true);
  EXPECT_EQ(store.Get("https://a.test/v1", "acme"), "tok");
  EXPECT_TRUE(SignOut(store, "https://a.test/v1", "acme"));
  // Without a bus to ask, no token in the file is no proof that none is
  // stored: the keyring may well hold one.
  auto gone = store.Get("https://a.test/v1", "acme");
  ASSERT_FALSE(gone);
  EXPECT_FALSE(gone.error().Is(ErrNoToken()));
  EXPECT_TRUE(gone.error().As<KeyringUnread>());
  EXPECT_EQ(gone.error().Text(), "secret service: no session bus");
  // Well under the system store's own three-second limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms);
}

TEST_F(NoSessionBus, PerUserBusSocketCounts) {
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir_.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = dir_ + "/bus";
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_TRUE(SessionBusAvailable());
  close(fd);

  ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
  ScopedEnv empty_runtime("XDG_RUNTIME_DIR", "");
  EXPECT_TRUE(SessionBusAvailable());
}

void StoresWhereSecretToolFindsIt(const std::string& dir) {
  const std::string account = "https://a.test/v1#acme";
  const std::string lookup = "secret-tool lookup service tavro account '" + account + "' 2>/dev/null";

  SecretServiceKeyring keyring;
  ASSERT_TRUE(keyring.Set("tavro", account, "tok-1"));
  EXPECT_EQ(testing::ShellOutput(lookup), std::pair(std::string("tok-1"), 0));
  EXPECT_EQ(keyring.Get("tavro", account), "tok-1");

  // Through the store: a token that the keyring took creates no file.
  Store store(dir + "/credentials.json");
  EXPECT_EQ(store.Set("https://a.test/v1", "acme", "tok-2"), false);
  EXPECT_FALSE(fs::exists(dir + "/credentials.json"));
  EXPECT_EQ(testing::ShellOutput(lookup), std::pair(std::string("tok-2"), 0));

  // Written by another program, read by ours.
  EXPECT_EQ(testing::ShellOutput("printf tok-3 | secret-tool store --label=other service tavro account 'https://a.test/v1#beta'")
                .second,
            0);
  auto beta = store.Get("https://a.test/v1", "beta");
  EXPECT_EQ(beta.value_or(beta.error().Text()), "tok-3");

  ASSERT_TRUE(SignOut(store, "https://a.test/v1", "acme"));
  EXPECT_NE(testing::ShellOutput(lookup).second, 0);
  EXPECT_TRUE(store.Get("https://a.test/v1", "acme").error().Is(ErrNoToken()));
  EXPECT_TRUE(keyring.Delete("tavro", "never stored"));
}

// A service that does not answer (here: stopped) is given up on within the
// limit, and the token goes to the file.
void HungServiceFallsBackToTheFile(const std::string& dir) {
  auto pid = testing::SecretServicePid();
  ASSERT_TRUE(pid);
  ASSERT_EQ(kill(*pid, SIGSTOP), 0);
  Store store(dir + "/credentials.json", std::make_shared<SecretServiceKeyring>(300ms));
  const auto start = std::chrono::steady_clock::now();
  auto in_file = store.Set("https://a.test/v1", "hung", "tok");
  const auto took = std::chrono::steady_clock::now() - start;
  kill(*pid, SIGCONT);
  EXPECT_EQ(in_file, true);
  // Well under the 25 s that D-Bus itself gives a call, with room for a
  // loaded machine.
  EXPECT_LT(took, 10s);
  EXPECT_EQ(ReadFile(dir + "/credentials.json"), "{\n  \"https://a.test/v1#hung\": \"tok\"\n}");
}

// The real Secret Service, on a bus and with a keyring of the test's own,
// where secret-tool reads and writes beside our backend.
TEST_F(CredsStore, SecretServiceOnAPrivateBus) {
  ScopedEnv env_token("TAVRO_TOKEN", nullptr);
  if (testing::InsidePrivateKeyring()) {
    StoresWhereSecretToolFindsIt(dir_);
    HungServiceFallsBackToTheFile(dir_);
    return;
  }
  const testing::PrivateKeyringRun run = testing::RunInPrivateKeyring(dir_);
  if (!run.missing.empty()) GTEST_SKIP() << run.missing << " is not installed";
  if (run.status == 77) GTEST_SKIP() << "gnome-keyring-daemon did not start:\n" << run.log;
  EXPECT_EQ(run.status, 0) << run.log;
}

}  // namespace
}  // namespace tavro::creds
