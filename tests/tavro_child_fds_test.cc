// Every program that tavro starts (the browser opener of the sign-in and of
// `open`, the editor, git, the coding agents and the shell of the agent
// runner) holds nothing of tavro's but its standard streams: not the
// connections that tavro's requests left open, nor any other descriptor.
// Each child is a stub first on the search path that lists what it holds,
// started after a request to the fake service.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/agent_runs.h"
#include "tests/support/descriptors.h"
#include "tests/support/eventually.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace tavro {
namespace {

using testing::FakeRun;
using testing::ReadFile;
using testing::Reply;

// The service keeps its connections, so that tavro holds them when it
// starts its child.
class ChildDescriptors : public testing::AgentRunsTest {
 protected:
  ChildDescriptors() : AgentRunsTest({.keep_connections = true}) {}

  void SetUp() override {
    AgentRunsTest::SetUp();
    testing::WriteFile((dir_ / "cfg" / "tavro" / "config.toml").string(),
                       "server = \"" + service.URL() + "/v1\"\nworkspace = \"acme\"\n"
                       "[workspaces.acme]\nname = \"Acme\"\nproject = \"web\"\ntoken_id = 7\n"
                       "user_id = 1\nuser_name = \"Ada\"\nuser_code = \"ADA\"\n");
    service.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
    service.On("GET", "/v1/ws/acme/projects",
               Reply::Json(200, R"({"projects":[{"code":"WEB","id":1}]})"));
    service.On("GET", "/v1/ws/acme/items/WEB-12",
               Reply::Json(200, R"({"code":"WEB-12","title":"Fix it","projectCode":"WEB",)"
                                R"("description":"As it was."})"));
  }

  // The stub `name` first on the search path: it lists its descriptors
  // into the file Held reads, then runs the shell lines `then`.
  void Stub(const std::string& name, const std::string& then) const {
    Script(name, "#!/bin/sh\n" + testing::ListDescriptors(HeldFile(name)) + then + "\n");
  }
  std::string HeldFile(const std::string& name) const {
    return (dir_ / (name + ".fds")).string();
  }
  // What the stub `name` held; waits for it, since tavro does not wait for
  // every child it starts.
  std::string Held(const std::string& name) const {
    (void)testing::Eventually([&] { return std::filesystem::exists(HeldFile(name)); });
    return ReadFile(HeldFile(name));
  }

  testing::Outcome Tavro(std::vector<std::string> args,
                         const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> env = {{"HOME", dir_.string()},
                                              {"XDG_CONFIG_HOME", (dir_ / "cfg").string()},
                                              {"PATH", Path()},
                                              {"FAKE_DIR", dir_.string()},
                                              {"LANG", "C.UTF-8"},
                                              {"TAVRO_TOKEN", "tok-1"},
                                              {"TAVRO_AGENT_TOKEN", "agent-key"}};
    env.insert(extra.begin(), extra.end());
    return testing::RunProgram({.program = std::string(TAVRO_BUILD_DIR) + "/tavro",
                                .args = std::move(args),
                                .env = std::move(env),
                                .cwd = WorkDir(),
                                .scratch = dir_});
  }
};

TEST_F(ChildDescriptors, EveryChildOfTavroHasItsStandardStreamsAlone) {
  struct Case {
    std::string name;
    std::string stub;
    // What the stub does once it has listed its descriptors.
    std::string then;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::optional<FakeRun> run;
  };
  const std::vector<std::string> agent_run = {"--server", service.URL() + "/v1", "--ws", "acme",
                                              "agent",    "run",                  "--once"};
  // The sign-in waits for the browser's callback, which the stub never
  // makes: it ends the sign-in instead.
  const std::vector<Case> cases = {
      {"the opener of the sign-in", "xdg-open", "kill $PPID", {"login"}, {}, {}},
      {"the opener of open", "xdg-open", "", {"open", "web-12"}, {}, {}},
      {"the editor", "editor", "", {"edit", "web-12"}, {{"VISUAL", "editor --wait"}}, {}},
      {"git", "git", "", {"branch", "web-12"}, {}, {}},
      {"claude", "claude", "", agent_run, {}, FakeRun{.runner = "claude"}},
      {"codex", "codex", "", agent_run, {}, FakeRun{.runner = "codex"}},
      {"the shell of a command agent", "sh", "exec /bin/sh \"$@\"", agent_run, {},
       FakeRun{.runner = "command", .command = "true"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.ClearRequests();
    std::filesystem::remove(HeldFile(c.stub));
    Stub(c.stub, c.then);
    if (c.run) Queue(*c.run);
    const testing::Outcome o = Tavro(c.args, c.env);
    EXPECT_EQ(Held(c.stub), testing::kStandardStreamsOnly) << o.err;
    // The child came after a request, whose connection tavro kept.
    EXPECT_FALSE(service.Requests().empty());
  }
}

}  // namespace
}  // namespace tavro
