// What the work session's suites share: a credential store kept in memory,
// and a fixture that gives each test its own configuration directory, a
// fake service and a session loaded from a configuration of its choice.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "i18n/i18n.h"
#include "tests/support/fake_service.h"
#include "work/session.h"
#include "work/token_store.h"

namespace tavro::testing {

// The context of a call that nothing cancels.
inline Context Bg() { return Context::Background(); }

class MemoryTokenStore : public work::TokenStore {
 public:
  static std::string Key(std::string_view server, std::string_view ws) {
    return std::string(server) + "#" + std::string(ws);
  }

  Result<std::string> Get(std::string_view server, std::string_view ws) const override {
    std::lock_guard lock(mu_);
    if (get_error) return Fail(*get_error);
    auto it = tokens.find(Key(server, ws));
    if (it == tokens.end()) return Fail(work::NoTokenError());
    return it->second;
  }
  Result<bool> Set(std::string_view server, std::string_view ws, std::string_view token) override {
    std::lock_guard lock(mu_);
    if (set_error) return Fail(*set_error);
    tokens[Key(server, ws)] = std::string(token);
    return in_file;
  }
  // The one place's token, while it is the one signed out of.
  Result<std::optional<tavro::Error>> Delete(std::string_view server, std::string_view ws,
                                              const creds::Held& signed_out) override {
    std::lock_guard lock(mu_);
    auto it = tokens.find(Key(server, ws));
    if (it != tokens.end() && signed_out.keyring && *signed_out.keyring == it->second)
      tokens.erase(it);
    return std::optional<tavro::Error>();
  }
  // One place, the credential store's: a lookup that fails is held_error.
  creds::Held Holding(std::string_view server, std::string_view ws) const override {
    std::lock_guard lock(mu_);
    creds::Held held{std::nullopt, std::nullopt};
    if (held_error) {
      held.keyring = Fail(*held_error);
    } else if (auto it = tokens.find(Key(server, ws)); it != tokens.end()) {
      held.keyring = it->second;
    }
    return held;
  }
  Status Restore(std::string_view server, std::string_view ws, const creds::Held& held,
                 std::string_view token) override {
    std::lock_guard lock(mu_);
    auto it = tokens.find(Key(server, ws));
    if (it == tokens.end() || it->second != token) return {};
    if (held.keyring && *held.keyring)
      it->second = **held.keyring;
    else
      tokens.erase(it);
    return {};
  }
  const std::string& File() const override { return file; }

  std::map<std::string, std::string> tokens;
  std::optional<tavro::Error> held_error;  // Holding cannot read the store
  std::optional<tavro::Error> get_error;
  std::optional<tavro::Error> set_error;  // Set refuses every token with it
  bool in_file = false;
  std::string file = "/nowhere/credentials.json";

 private:
  mutable std::mutex mu_;
};

// Sets or clears environment variables and puts the old values back.
class EnvGuard {
 public:
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      it->second ? setenv(it->first.c_str(), it->second->c_str(), 1) : unsetenv(it->first.c_str());
  }
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    value ? setenv(name, value, 1) : unsetenv(name);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class WorkSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tavro-work-" + std::to_string(::getpid()) + "-" + std::to_string(++counter_));
    std::filesystem::create_directories(dir_);
    env_.Set("XDG_CONFIG_HOME", dir_.c_str());
    env_.Set("HOME", dir_.c_str());
    env_.Set("TAVRO_TOKEN", nullptr);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    i18n::Use("en");
  }

  std::string Server() const { return service.URL() + "/v1"; }
  std::string ConfigPath() const { return (dir_ / "tavro" / "config.toml").string(); }

  // Signed in to "acme" as user 42, current project "ABC".
  config::Config SignedIn() const {
    config::Config cfg;
    cfg.server = Server();
    cfg.workspace = "acme";
    cfg.lang = "en";
    cfg.workspaces["acme"] = config::Workspace{.name = "Acme",
                                               .project = "ABC",
                                               .token_id = 7,
                                               .user_id = 42,
                                               .user_name = "Me",
                                               .user_code = "ME"};
    return cfg;
  }

  // Writes `cfg`, loads a session from it with the in-memory store.
  std::unique_ptr<work::Session> LoadFrom(const config::Config& cfg, std::string_view server = "",
                                          std::string_view ws = "") {
    EXPECT_TRUE(config::Save(ConfigPath(), cfg));
    auto s = work::Session::Load(server, ws);
    EXPECT_TRUE(s) << s.error().Text();
    if (!s) return nullptr;
    (*s)->store = store;
    return std::move(*s);
  }

  // A session connected to "acme" with the token "tok".
  std::unique_ptr<work::Session> Connected(const config::Config& cfg) {
    store->tokens[MemoryTokenStore::Key(cfg.server, "acme")] = "tok";
    auto s = LoadFrom(cfg);
    auto st = s->ConnectTo("acme");
    EXPECT_TRUE(st) << st.error().Text();
    return s;
  }
  std::unique_ptr<work::Session> Connected() { return Connected(SignedIn()); }

  // The requests the service saw with this method and path.
  std::vector<RecordedRequest> Sent(std::string_view method, std::string_view path) const {
    std::vector<RecordedRequest> out;
    for (auto& r : service.Requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }

  FakeService service;
  std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
  EnvGuard env_;

 private:
  std::filesystem::path dir_;
  static inline int counter_ = 0;
};

// The commands of tavro run signed in to "acme" (token "tok" from the
// environment) in a workspace with the projects ABC (id 1) and XYZ (id 2).
class SignedInCommandTest : public WorkSessionTest {
 protected:
  void SetUp() override {
    WorkSessionTest::SetUp();
    env_.Set("TAVRO_TOKEN", "tok");
    ASSERT_TRUE(config::Save(ConfigPath(), SignedIn()));
    service.On("GET", "/v1/ws/acme/projects", Reply::Json(200, R"({"projects":[
      {"id":1,"code":"ABC","name":"Alpha"},{"id":2,"code":"XYZ","name":"Xylo"}]})"));
  }
};

}  // namespace tavro::testing
