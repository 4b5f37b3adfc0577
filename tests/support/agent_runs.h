// What the agent runner's suites share: a scratch folder with fake coding
// agents first on the search path, and a fake service that hands out the
// runs of a queue and records the steps and finishes it receives.
//
// Each fake agent is a shell script that logs its arguments, working
// folder and (when it reads it) standard input under FAKE_DIR, then does
// what its test scripted. The fake `sh` logs its arguments and hands over
// to the real shell, so the command line of a "command" agent is seen too.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "json/raw_json.h"
#include "tests/support/fake_service.h"
#include "tests/support/files.h"

namespace tavro::testing {

// One claimable run of an agent, as the claim answers it.
struct FakeRun {
  std::int64_t id = 5;
  std::string runner = "claude";
  std::string command;
  std::string prompt = "Fix the bug in ABC-12.";
  std::optional<std::int64_t> chat_id;
  std::string item_code = "ABC-12";
  std::string item_title = "Fix the bug";
};

inline std::string ClaimBody(const FakeRun& run) {
  using json::Quote;
  return "{\"work\":{\"agent\":{\"runner\":" + Quote(run.runner) +
         ",\"command\":" + Quote(run.command) + "},\"prompt\":" + Quote(run.prompt) +
         ",\"run\":{\"id\":" + std::to_string(run.id) + ",\"chatId\":" +
         (run.chat_id ? std::to_string(*run.chat_id) : "null") +
         ",\"itemCode\":" + Quote(run.item_code) + ",\"itemTitle\":" + Quote(run.item_title) +
         "}}}";
}

// The lines of a fake agent: log, then `body`.
inline std::string AgentScript(std::string_view body, bool reads_input = true) {
  std::string script =
      "#!/bin/sh\n"
      "log=\"$FAKE_DIR/$(basename \"$0\")\"\n"
      "printf '%s\\n' \"$@\" > \"$log.args\"\n"
      "pwd > \"$log.cwd\"\n";
  if (reads_input) script += "cat > \"$log.stdin\"\n";
  script += body;
  script += '\n';
  return script;
}

class AgentRunsTest : public ::testing::Test {
 protected:
  explicit AgentRunsTest(FakeService::Options options = {}) : service(options) {}

  void SetUp() override {
    char pattern[] = "/tmp/tavro-agent-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    std::filesystem::create_directories(Bin());
    std::filesystem::create_directories(WorkDir());
    // The real shell under the name of the fake that logs its arguments.
    Script("sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$FAKE_DIR/sh.args\"\nexec /bin/sh \"$@\"\n");
    service.On("POST", "/v1/ws/acme/agents/runner/claim", [this](const RecordedRequest&) {
      std::lock_guard lock(mu_);
      if (claims_.empty()) return Reply::Json(200, R"({"work":null})");
      Reply next = std::move(claims_.front());
      claims_.pop_front();
      return next;
    });
    for (std::int64_t id : {5, 9}) {
      const std::string runs = "/v1/ws/acme/agents/runs/" + std::to_string(id);
      service.On("POST", runs + "/steps", Reply{.status = 204});
      service.On("POST", runs + "/finish", Reply::Json(200, "{\"id\":" + std::to_string(id) + "}"));
    }
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path Bin() const { return dir_ / "bin"; }
  std::filesystem::path WorkDir() const { return dir_ / "work"; }
  std::string Path() const { return Bin().string() + ":/usr/bin:/bin"; }

  // A script named `name` first on the search path.
  void Script(const std::string& name, std::string_view text) const {
    const std::string path = (Bin() / name).string();
    WriteFile(path, text);
    ::chmod(path.c_str(), 0755);
  }
  void Agent(const std::string& name, std::string_view body, bool reads_input = true) const {
    Script(name, AgentScript(body, reads_input));
  }
  // What the fake agent `name` logged in `what` ("args", "cwd", "stdin").
  std::string Logged(const std::string& name, const std::string& what) const {
    return ReadFile((dir_ / (name + "." + what)).string());
  }
  bool Ran(const std::string& name) const {
    return std::filesystem::exists(dir_ / (name + ".args"));
  }

  // The next claims answer these, in order; then no run waits.
  void Queue(Reply reply) {
    std::lock_guard lock(mu_);
    claims_.push_back(std::move(reply));
  }
  void Queue(const FakeRun& run) { Queue(Reply::Json(200, ClaimBody(run))); }

  std::vector<RecordedRequest> Sent(std::string_view suffix) const {
    std::vector<RecordedRequest> out;
    for (auto& r : service.Requests())
      if (r.path.ends_with(suffix)) out.push_back(r);
    return out;
  }
  std::vector<std::string> Bodies(std::string_view suffix) const {
    std::vector<std::string> out;
    for (auto& r : Sent(suffix)) out.push_back(r.body);
    return out;
  }

  FakeService service;
  std::filesystem::path dir_;

 private:
  std::mutex mu_;
  std::deque<Reply> claims_;
};

}  // namespace tavro::testing
