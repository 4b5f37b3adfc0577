// `tavro agent run` end to end: the real program against the fake service,
// with fake coding agents first on its search path; interrupts typed on a
// pseudo-terminal as a user would.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/agent_runs.h"
#include "tests/support/run_program.h"
#include "tests/support/terminal_run.h"

namespace tavro {
namespace {

using namespace std::chrono_literals;
using testing::FakeRun;
using testing::Outcome;
using testing::RecordedRequest;
using testing::Reply;
using testing::TerminalRun;

const std::string kTavro = std::string(TAVRO_BUILD_DIR) + "/tavro";

std::string HostName() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

class AgentCli : public testing::AgentRunsTest {
 protected:
  void SetUp() override {
    AgentRunsTest::SetUp();
    env_ = {{"HOME", dir_.string()},
            {"XDG_CONFIG_HOME", (dir_ / "cfg").string()},
            {"PATH", Path()},
            {"FAKE_DIR", dir_.string()},
            {"LANG", "C.UTF-8"},
            {"TAVRO_AGENT_TOKEN", "agent-key"}};
  }

  std::vector<std::string> Args(std::vector<std::string> more) const {
    std::vector<std::string> args = {"--server", service.URL() + "/v1", "--ws", "acme", "agent",
                                     "run"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  Outcome Tavro(std::vector<std::string> args, std::map<std::string, std::string> extra = {}) {
    auto env = env_;
    for (auto& [k, v] : extra) env[k] = v;
    return testing::RunProgram(
        {.program = kTavro, .args = std::move(args), .env = std::move(env), .scratch = dir_});
  }

  // tavro working on a run whose claude has shown its pid, sent five steps
  // and then never ends; nothing when the agent did not get that far.
  std::unique_ptr<TerminalRun> StartBlockedRun() {
    std::string body = "echo $$ > \"$FAKE_DIR/claude.pid\"\n";
    for (int i = 1; i <= 5; ++i)
      body += "printf '%s\\n' '{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":\"step " +
              std::to_string(i) + "\"}]}}'\n";
    Agent("claude", body + "exec sleep 30");
    auto arrived = std::make_shared<std::promise<void>>();
    service.On("POST", "/v1/ws/acme/agents/runs/5/steps",
               [arrived, once = std::make_shared<std::once_flag>()](const RecordedRequest&) {
                 std::call_once(*once, [&] { arrived->set_value(); });
                 return Reply{.status = 204};
               });
    Queue(FakeRun{});
    auto tavro = std::make_unique<TerminalRun>(kTavro, Args({}), env_);
    if (arrived->get_future().wait_for(60s) != std::future_status::ready) {
      ADD_FAILURE() << "the fake claude sent no steps: " << tavro->Screen();
      return nullptr;
    }
    return tavro;
  }
  pid_t AgentPid() const { return std::stoi(Logged("claude", "pid")); }

  std::map<std::string, std::string> env_;
};

// An address on which nothing listens: a port the system handed out and
// took back.
std::string RefusingServer() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
  EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  ::close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/v1";
}

// Only an empty queue ends a single round well: a claim that failed prints
// the same lines and ends with status 1, so that a scheduler can tell a
// broken set-up from a quiet queue.
TEST_F(AgentCli, OnceWithoutARunSucceedsAndWithAFailedClaimFails) {
  Outcome none = Tavro(Args({"--once"}));
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, "Working for the agent in acme, in .\nno run waits\n");
  EXPECT_EQ(none.err, "");
  auto claims = Sent("/runner/claim");
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(claims[0].Header("Authorization").value_or(""), "Bearer agent-key");
  EXPECT_EQ(claims[0].body, "{\"host\":" + json::Quote(HostName()) + "}");

  struct Case {
    Reply claim;
    std::string line;
  };
  const std::vector<Case> cases = {
      {Reply::Json(500, R"({"code":"internal","message":"down"})"), "claim: 500 internal: down"},
      {Reply::Json(401, R"({"code":"unauthorized","message":"bad key"})"),
       "claim: 401 unauthorized: bad key"},
      {Reply{.status = 502, .body = "<html>proxy</html>"}, "claim: 502 Bad Gateway"},
      // Data that is not text still reads as the service's error.
      {Reply::Json(422, R"({"code":"invalid_input","message":"Bad claim","data":{"host":"required","a":1}})"),
       "claim: 422 invalid_input: Bad claim\n  a: 1\n  host: required"},
  };
  for (const Case& c : cases) {
    Queue(c.claim);
    Outcome failed = Tavro(Args({"--once"}));
    EXPECT_EQ(failed.status, 1) << c.line;
    EXPECT_EQ(failed.out, "Working for the agent in acme, in .\n" + c.line + "\nno run waits\n");
    EXPECT_EQ(failed.err, "");
  }

  Outcome refused = Tavro({"--server", RefusingServer(), "--ws", "acme", "agent", "run", "--once"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.out.starts_with("Working for the agent in acme, in .\nclaim: ")) << refused.out;
  EXPECT_TRUE(refused.out.ends_with("\nno run waits\n")) << refused.out;
  EXPECT_EQ(refused.err, "");
}

TEST_F(AgentCli, NeedsTheAgentsKeyAndAWorkspace) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string err;
  };
  const std::vector<Case> cases = {
      {Args({"--once"}), {{"TAVRO_AGENT_TOKEN", ""}},
       "error: give the agent's key: --token or TAVRO_AGENT_TOKEN (a workspace key made for the agent)\n"},
      {{"--server", service.URL() + "/v1", "agent", "run", "--once", "--token", "k"}, {},
       "error: not signed in: run tavro login\n"},
  };
  for (const Case& c : cases) {
    Outcome run = Tavro(c.args, c.env);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_TRUE(service.Requests().empty());
}

// A folder that the coding agent could not work in would fail every run
// that the runner claims, one after another: it is refused before the
// first claim, with its path and the cause.
TEST_F(AgentCli, AFolderThatCannotBeEnteredIsRefusedBeforeAnyClaim) {
  Queue(FakeRun{});
  testing::WriteFile((dir_ / "a-file").string(), "");
  struct Case {
    std::string dir;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {(dir_ / "repo-typo").string(), "No such file or directory"},
      {(dir_ / "a-file").string(), "Not a directory"},
      {(dir_ / "a-file" / "x").string(), "Not a directory"},
  };
  for (const Case& c : cases) {
    Outcome run = Tavro(Args({"--once", "--dir", c.dir}));
    EXPECT_EQ(run.status, 1) << c.dir;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error: cannot work in " + c.dir + ": " + c.cause + "\n");
  }
  Outcome turkish = Tavro(Args({"--once", "--dir", cases[0].dir}), {{"LANG", "tr_TR.UTF-8"}});
  EXPECT_EQ(turkish.err, "hata: " + cases[0].dir + " dizininde çalışılamıyor: " + cases[0].cause + "\n");
  EXPECT_TRUE(service.Requests().empty());
}

// The runner needs only the agent's key: --ws may name a workspace that is
// not signed in, and the flags reach the coding agent.
TEST_F(AgentCli, FlagsReachTheCodingAgent) {
  testing::WriteFile((dir_ / "cfg" / "tavro" / "config.toml").string(),
                     "server = \"" + service.URL() + "/v1\"\nworkspace = \"beta\"\n\n"
                     "[workspaces.beta]\nname = \"Beta\"\ntoken_id = 7\nuser_id = 1\n");
  Agent("claude", "printf '%s\\n' '{\"type\":\"result\",\"result\":\"ok\"}'");
  Queue(FakeRun{});
  const std::string work = WorkDir().string();
  Outcome run = Tavro({"--ws", "acme", "agent", "run", "--once", "--dir", work,
                       "--arg=--permission-mode,acceptEdits", "--arg", "--model", "--arg=x"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Working for the agent in acme, in " + work +
                         "\nrun 5: ABC-12 Fix the bug (claude)\nrun 5: done\n");
  EXPECT_EQ(Logged("claude", "args"),
            "-p\n--output-format\nstream-json\n--verbose\n--permission-mode\nacceptEdits\n--model\nx\n");
  EXPECT_EQ(Logged("claude", "cwd"), std::filesystem::canonical(work).string() + "\n");
  EXPECT_EQ(Bodies("/runs/5/finish").size(), 1u);
}

// Ctrl-C ends the coding agent, the run is still finished, as failed, and
// the program ends with status 130.
TEST_F(AgentCli, AnInterruptEndsTheAgentAndFinishesTheRun) {
  auto tavro = StartBlockedRun();
  ASSERT_TRUE(tavro);
  // Each progress line is on the screen as soon as it happened.
  EXPECT_NE(tavro->Screen().find("run 5: ABC-12 Fix the bug (claude)\r\n"), std::string::npos);
  const pid_t agent = AgentPid();
  tavro->Type("\x03");
  const std::string screen = tavro->Screen(/*to_end=*/true);
  EXPECT_EQ(tavro->Wait(), 130) << screen;
  EXPECT_TRUE(screen.ends_with("run 5: failed\r\n")) << screen;
  EXPECT_EQ(screen.find("error"), std::string::npos) << screen;
  EXPECT_EQ(Bodies("/runs/5/finish"),
            std::vector<std::string>{
                R"({"cost":"0.000000","error":"interrupted","inputTokens":0,"outputTokens":0,"result":"","status":"failed"})"});
  EXPECT_EQ(::kill(agent, 0), -1);
  // Nothing is claimed after the interrupt.
  EXPECT_EQ(Sent("/runner/claim").size(), 1u);
}

// A runner stopped by its supervisor, or whose terminal went away, finishes
// its run as well; a hang-up that comes twice is still one.
TEST_F(AgentCli, SigtermAndAHangUpAreInterruptsToo) {
  struct Case {
    std::string name;
    std::function<void(TerminalRun&)> stop;
  };
  const std::vector<Case> cases = {
      {"SIGTERM", [](TerminalRun& t) { ::kill(t.pid(), SIGTERM); }},
      {"the terminal closes", [](TerminalRun& t) { t.HangUp(); }},
      {"two hang-ups",
       [](TerminalRun& t) {
         ::kill(t.pid(), SIGHUP);
         ::kill(t.pid(), SIGHUP);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.ClearRequests();
    auto tavro = StartBlockedRun();
    ASSERT_TRUE(tavro);
    const pid_t agent = AgentPid();
    c.stop(*tavro);
    tavro->Screen(/*to_end=*/true);
    EXPECT_EQ(tavro->Wait(), 130);
    ASSERT_EQ(Sent("/runs/5/finish").size(), 1u);
    EXPECT_NE(Bodies("/runs/5/finish")[0].find(R"("error":"interrupted")"), std::string::npos);
    EXPECT_EQ(::kill(agent, 0), -1);
  }
}

// While the finish is still on its way, a second Ctrl-C ends the program
// at once.
TEST_F(AgentCli, ASecondInterruptExitsAtOnce) {
  auto finishing = std::make_shared<std::promise<void>>();
  service.On("POST", "/v1/ws/acme/agents/runs/5/finish", [finishing](const RecordedRequest&) {
    finishing->set_value();
    return Reply{.status = 200, .headers = {{"Content-Type", "application/json"}}, .stall = true};
  });
  auto tavro = StartBlockedRun();
  ASSERT_TRUE(tavro);
  tavro->Type("\x03");
  ASSERT_EQ(finishing->get_future().wait_for(60s), std::future_status::ready);
  tavro->Type("\x03");
  const std::string screen = tavro->Screen(/*to_end=*/true);
  EXPECT_EQ(tavro->Wait(), 130) << screen;
  EXPECT_EQ(screen.find("run 5: failed"), std::string::npos) << screen;
}

// A runner that is killed outright takes its coding agent with it. This
// process adopts the orphaned agent, so its end can be awaited.
TEST_F(AgentCli, TheAgentNeverOutlivesTheRunner) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  auto tavro = StartBlockedRun();
  ASSERT_TRUE(tavro);
  const pid_t agent = AgentPid();
  ::kill(tavro->pid(), SIGKILL);
  EXPECT_EQ(tavro->Wait(), -1);
  int status = 0;
  ASSERT_EQ(::waitpid(agent, &status, 0), agent);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

}  // namespace
}  // namespace tavro
