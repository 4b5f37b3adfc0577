// The agent runner in process: runs claimed from the fake service, carried
// out by fake coding agents on the search path, and the steps, finishes
// and progress lines that come of them.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "agent/runner.h"
#include "tests/support/agent_runs.h"
#include "tests/support/work_session.h"

namespace tavro::agent {
namespace {

using namespace std::chrono_literals;
using testing::FakeRun;
using testing::RecordedRequest;
using testing::Reply;

// Builds the finish body the service should receive, with members in the order FinishBody gives
// them; cost is passed as text already formatted to six places.
std::string Finish(std::string_view cost, std::string_view error, int in, int out,
                   std::string_view result, std::string_view status) {
  return "{\"cost\":\"" + std::string(cost) + "\",\"error\":" + json::Quote(error) +
         ",\"inputTokens\":" + std::to_string(in) + ",\"outputTokens\":" + std::to_string(out) +
         ",\"result\":" + json::Quote(result) + ",\"status\":\"" + std::string(status) + "\"}";
}

// The expected JSON of one step, with members body, kind, name in that order.
std::string Step(std::string_view kind, std::string_view name, std::string_view body) {
  return "{\"body\":" + json::Quote(body) + ",\"kind\":\"" + std::string(kind) +
         "\",\"name\":" + json::Quote(name) + "}";
}

// Joins step texts with commas into the body of one steps request, {"steps":[...]}.
std::string Steps(const std::vector<std::string>& steps) {
  std::string out = "{\"steps\":[";
  for (std::size_t i = 0; i < steps.size(); ++i) out += (i ? "," : "") + steps[i];
  return out + "]}";
}

// `line` as one line that a fake agent prints.
std::string Print(std::string_view line) { return "printf '%s\\n' '" + std::string(line) + "'\n"; }

// An assistant event with a single text block. The text goes in unescaped, so it must need no JSON
// escaping.
std::string Assistant(std::string_view text) {
  return Print(R"({"type":"assistant","message":{"content":[{"type":"text","text":")" +
               std::string(text) + R"("}]}})");
}

std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class AgentRunner : public testing::AgentRunsTest {
 protected:
  // PATH becomes Path() so the runner finds the fake agent scripts, and FAKE_DIR tells the scripts
  // where to write their logs and markers (for example "$FAKE_DIR/claude.waited").
  void SetUp() override {
    AgentRunsTest::SetUp();
    env_.Set("PATH", Path().c_str());
    env_.Set("FAKE_DIR", dir_.c_str());
  }

  // Once makes the runner stop after one claim. Host is sent as the claim's body
  // ({"host":"box-1"}), and Token is sent as a Bearer authorization.
  RunOptions Options() {
    return RunOptions{.Server = service.URL() + "/v1",
                      .Workspace = "acme",
                      .Token = "agent-key",
                      .Dir = WorkDir().string(),
                      .Once = true,
                      .Host = "box-1"};
  }

  // Runs until the runner stops; its progress lines. What it returned goes
  // to `ended` when given, and must be success when not.
  std::string RunWith(RunOptions opts, const Context& ctx = Context::Background(),
                      Status* ended = nullptr) {
    io::StringWriter out;
    opts.Out = &out;
    // Progress lines are written to the StringWriter, which is returned as one string once Run
    // returns.
    auto st = agent::Run(ctx, std::move(opts));
    if (ended) {
      *ended = st;
    } else {
      EXPECT_TRUE(st) << st.error().Text();
    }
    return out.str();
  }
  std::string RunOnce() { return RunWith(Options()); }

  testing::EnvGuard env_;
};

TEST_F(AgentRunner, ClaudeRunIsCarriedOutAndFinished) {
  Queue(FakeRun{});
  Agent("claude",
        Print(R"({"type":"system","subtype":"init"})") +
            Print(R"({"type":"assistant","message":{"content":[{"type":"text","text":"Looking"},{"type":"tool_use","name":"Bash","input":{"command": "ls -la", "n": [1, 2]}},{"type":"thinking","text":"hm"}]}})") +
            Print(R"({"type":"result","result":"All done","is_error":false,"total_cost_usd":0.1234567,"usage":{"input_tokens":100,"cache_read_input_tokens":20,"cache_creation_input_tokens":5,"output_tokens":40}})"));
  RunOptions opts = Options();
  opts.Args = {"--permission-mode", "acceptEdits"};
  EXPECT_EQ(RunWith(opts), "run 5: ABC-12 Fix the bug (claude)\nrun 5: done\n");

  // The extra arguments come after the fixed claude flags, each on its own logged line.
  EXPECT_EQ(Logged("claude", "args"),
            "-p\n--output-format\nstream-json\n--verbose\n--permission-mode\nacceptEdits\n");
  // Canonical paths, so a symlink in the work directory's path still compares equal.
  EXPECT_EQ(Logged("claude", "cwd"), std::filesystem::canonical(WorkDir()).string() + "\n");
  // The run's prompt reaches the agent on standard input.
  EXPECT_EQ(Logged("claude", "stdin"), "Fix the bug in ABC-12.");

  auto claims = Sent("/runner/claim");
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(claims[0].body, R"({"host":"box-1"})");
  EXPECT_EQ(claims[0].Header("Authorization").value_or(""), "Bearer agent-key");
  // The tool's input as claude wrote it, spacing and key order kept.
  EXPECT_EQ(Bodies("/runs/5/steps"),
            std::vector<std::string>{Steps({Step("message", "", "Looking"),
                                            Step("tool", "Bash", R"({"command": "ls -la", "n": [1, 2]})")})});
  EXPECT_EQ(Bodies("/runs/5/finish"),
            std::vector<std::string>{Finish("0.123457", "", 125, 40, "All done", "done")});
}

// Each kind of coding agent, from its events to the finish report.
TEST_F(AgentRunner, EachKindOfAgentEndsInItsFinish) {
  struct Case {
    std::string name;
    FakeRun run;
    // With an empty agent the case's body is ignored and no fake script is written for it.
    std::string agent;  // the script's name; empty: none runs
    std::string body;
    std::string args;   // as logged; empty: not checked
    std::vector<std::string> steps;
    std::string finish;
  };
  // The start of a codex agent_message line; each use closes the text and both objects.
  const std::string message = R"({"type":"item.completed","item":{"type":"agent_message","text":")";
  const std::vector<Case> cases = {
      {"codex sums its turns, and its last message is the answer",
       FakeRun{.runner = "codex"},
       "codex",
       Print(message + R"(first"}})") + Print(R"({"type":"turn.completed","usage":{"input_tokens":10,"output_tokens":3}})") +
           Print(R"({"type":"item.completed","item":{"type":"command_execution","command":"go test ./..."}})") +
           Print(message + R"("}})") + Print(message + R"(second"}})") + Print("not json at all") +
           Print(R"({"type":"turn.completed","usage":{"input_tokens":15,"output_tokens":4}})"),
       "exec\n--json\n--model\no3\n-\n",
       {Steps({Step("message", "", "first"), Step("tool", "command", "go test ./..."),
               Step("message", "", ""), Step("message", "", "second")})},
       Finish("0.000000", "", 25, 7, "second", "done")},
      {"codex reports a failed turn with its whole line",
       FakeRun{.runner = "codex"},
       "codex",
       Print(R"(  {"type":"turn.failed","error":{"message":"quota"}}  )"),
       "",
       {},
       Finish("0.000000", R"({"type":"turn.failed","error":{"message":"quota"}})", 0, 0, "", "failed")},
      // The real agents, refused by their model service, give their reason
      // only as events and leave standard error empty.
      {"codex refused by its service keeps its failed turn after the exit status",
       FakeRun{.runner = "codex"},
       "codex",
       Print(R"({"type":"thread.started","thread_id":"0199a213-81c0-7800-8aa1-bbab2a035a53"})") +
           Print(R"({"type":"turn.started"})") +
           Print(R"({"type":"error","message":"unexpected status 401 Unauthorized: Missing bearer or basic authentication in header"})") +
           Print(R"({"type":"turn.failed","error":{"message":"unexpected status 401 Unauthorized: Missing bearer or basic authentication in header"}})") +
           "exit 1",
       "",
       {},
       Finish("0.000000",
              "exit status 1\n"
              R"({"type":"turn.failed","error":{"message":"unexpected status 401 Unauthorized: Missing bearer or basic authentication in header"}})",
              0, 0, "", "failed")},
      {"claude refused by its service keeps its error after the exit status",
       FakeRun{},
       "claude",
       Print(R"({"type":"system","subtype":"init","cwd":"/w","session_id":"s-1","tools":["Bash"],"model":"claude-sonnet-4-5","permissionMode":"default","apiKeySource":"none"})") +
           Print(R"({"type":"assistant","message":{"id":"m-1","model":"<synthetic>","role":"assistant","stop_reason":"stop_sequence","type":"message","usage":{"input_tokens":0,"output_tokens":0},"content":[{"type":"text","text":"Invalid API key · Please run /login"}]},"parent_tool_use_id":null,"session_id":"s-1","error":"authentication_failed"})") +
           Print(R"({"type":"result","subtype":"success","is_error":true,"duration_ms":412,"duration_api_ms":0,"num_turns":1,"result":"Invalid API key · Please run /login","session_id":"s-1","total_cost_usd":0,"usage":{"input_tokens":0,"cache_creation_input_tokens":0,"cache_read_input_tokens":0,"output_tokens":0,"server_tool_use":{"web_search_requests":0},"service_tier":"standard"},"modelUsage":{},"permission_denials":[]})") +
           "exit 1",
       "",
       {Steps({Step("message", "", "Invalid API key · Please run /login")})},
       Finish("0.000000", "exit status 1\nClaude Code ended with an error", 0, 0,
              "Invalid API key · Please run /login", "failed")},
      {"standard error of only blanks is as good as empty",
       FakeRun{.runner = "codex"},
       "codex",
       Print(R"({"type":"error","message":"stream disconnected"})") + "printf ' \\n\\t\\n' >&2\nexit 2",
       "",
       {},
       Finish("0.000000", "exit status 2\n" R"({"type":"error","message":"stream disconnected"})", 0, 0,
              "", "failed")},
      {"standard error that says something replaces the reason the events gave",
       FakeRun{.runner = "codex"},
       "codex",
       Print(R"({"type":"turn.failed","error":{"message":"quota"}})") + "echo 'out of quota' >&2\nexit 1",
       "",
       {},
       Finish("0.000000", "exit status 1\nout of quota", 0, 0, "", "failed")},
      {"the events' reason after the exit status is cut to two thousand characters",
       FakeRun{.runner = "codex"},
       "codex",
       Print(R"({"type":"error","message":")" + Repeat("é", 2500) + R"("})") + "exit 1",
       "",
       {},
       Finish("0.000000", "exit status 1\n" R"({"type":"error","message":")" + Repeat("é", 1973), 0, 0,
              "", "failed")},
      {"a claude stream without a result event",
       FakeRun{},
       "claude",
       Print(R"({"type":"assistant","message":{"content":[{"type":"text","text":" \n\n "}]}})"),
       "",
       {},
       Finish("0.000000", "", 0, 0, "", "done")},
      {"claude's error flag, and a later result that replaces the first",
       FakeRun{},
       "claude",
       Print(R"({"type":"result","result":"first","is_error":true,"total_cost_usd":2,"usage":{"input_tokens":7}})") +
           Print(R"({"type":"result","result":"","is_error":false,"total_cost_usd":0.5,"usage":{"input_tokens":1,"output_tokens":2}})") +
           Print(R"({"type":"result","result":"ignored","is_error":"yes"})"),
       "",
       {},
       Finish("0.500000", "Claude Code ended with an error", 1, 2, "", "failed")},
      {"a command's output, trimmed, is its answer; sh gets no extra argument",
       FakeRun{.runner = "command", .command = "printf '  one\\r\\ntwo\\n\\n'"},
       "sh",
       "",
       "-c\nprintf '  one\\r\\ntwo\\n\\n'\n",
       {},
       Finish("0.000000", "", 0, 0, "one\ntwo", "done")},
      {"a command that exits 3 and writes no error fails with the exit status alone",
       FakeRun{.runner = "command", .command = "exit 3"},
       "sh",
       "",
       "",
       {},
       Finish("0.000000", "exit status 3", 0, 0, "", "failed")},
      {"a command's error output follows the exit status",
       FakeRun{.runner = "command", .command = "echo out; echo 'no such file' >&2; exit 1"},
       "sh",
       "",
       "",
       {},
       Finish("0.000000", "exit status 1\nno such file", 0, 0, "out", "failed")},
      {"an agent that runs on the server starts nothing",
       FakeRun{.runner = "model"},
       "",
       "",
       "",
       {},
       Finish("0.000000", "this agent runs on the server, not in a runner", 0, 0, "", "failed")},
  };
  // Each case runs with the same fake service and directory, so earlier requests are cleared and
  // the argument logs of earlier cases are removed, so that they are not read for this case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.ClearRequests();
    for (const char* name : {"claude", "codex", "sh"}) std::filesystem::remove(dir_ / (std::string(name) + ".args"));
    if (c.agent == "claude" || c.agent == "codex") Agent(c.agent, c.body);
    Queue(c.run);
    RunOptions opts = Options();
    opts.Args = {"--model", "o3"};
    // Only the runner's own reason is shown here too.
    const std::string by_runner =
        c.agent.empty() ? "run 5 failed: this agent runs on the server, not in a runner\n" : "";
    // The status word in the last progress line follows the expected finish body: "failed" when it
    // ends with that status, "done" otherwise.
    EXPECT_EQ(RunWith(opts), "run 5: ABC-12 Fix the bug (" + c.run.runner + ")\n" + by_runner +
                                 "run 5: " +
                                 (c.finish.ends_with("\"failed\"}") ? "failed" : "done") + "\n");
    EXPECT_EQ(Bodies("/runs/5/steps"), c.steps);
    EXPECT_EQ(Bodies("/runs/5/finish"), std::vector<std::string>{c.finish});
    if (c.agent.empty()) {
      EXPECT_FALSE(Ran("claude") || Ran("codex") || Ran("sh"));
    } else if (!c.args.empty()) {
      EXPECT_EQ(Logged(c.agent, "args"), c.args);
    }
  }
}

TEST_F(AgentRunner, AnnouncesRunsByChatOrByItem) {
  struct Case {
    FakeRun run;
    std::string line;
  };
  const std::vector<Case> cases = {
      {FakeRun{.id = 9, .runner = "model", .chat_id = 7}, "run 9: chat 7 ABC-12 (model)\n"},
      {FakeRun{.id = 9, .runner = "model", .item_code = "", .item_title = ""}, "run 9:   (model)\n"},
      {FakeRun{.id = 9, .runner = "model", .item_title = "Ünïcode title"},
       "run 9: ABC-12 Ünïcode title (model)\n"},
  };
  for (const Case& c : cases) {
    Queue(c.run);
    // Every case uses the model runner, so each ends with the same server-side failure and a
    // failed status.
    EXPECT_EQ(RunOnce(),
              c.line + "run 9 failed: this agent runs on the server, not in a runner\nrun 9: failed\n");
  }
}

// The reason is the runner's, not the coding agent's: it is shown where the
// runner runs, not only sent with the finish.
TEST_F(AgentRunner, StartFailuresFinishTheRunAsFailed) {
  Queue(FakeRun{.runner = "codex"});
  // No codex script is written, so the search path has none and the start fails before anything
  // runs.
  EXPECT_EQ(RunOnce(),
            "run 5: ABC-12 Fix the bug (codex)\n"
            "run 5 failed: exec: \"codex\": executable file not found in $PATH\nrun 5: failed\n");
  Agent("claude", "");
  Queue(FakeRun{});
  RunOptions opts = Options();
  // The claude script exists, so this start fails only on changing into the directory that does
  // not exist.
  opts.Dir = (dir_ / "missing").string();
  EXPECT_EQ(RunWith(opts), "run 5: ABC-12 Fix the bug (claude)\nrun 5 failed: chdir " + opts.Dir +
                               ": No such file or directory\nrun 5: failed\n");
  // Both runs share id 5, so their two finishes are recorded in order on the same path.
  EXPECT_EQ(Bodies("/runs/5/finish"),
            (std::vector<std::string>{
                Finish("0.000000", "exec: \"codex\": executable file not found in $PATH", 0, 0, "", "failed"),
                Finish("0.000000", "chdir " + opts.Dir + ": No such file or directory", 0, 0, "", "failed")}));
}

// The fake agent prints five steps and then waits, bounded, for the marker
// that the service writes when the first steps call arrives: the batch can
// only have come while the agent was still running.
TEST_F(AgentRunner, StepsGoInBatchesOfFiveWhileTheAgentRuns) {
  const std::string marker = (dir_ / "first-batch").string();
  service.On("POST", "/v1/ws/acme/agents/runs/5/steps", [&](const RecordedRequest&) {
    testing::WriteFile(marker, "seen");
    return Reply{.status = 204};
  });
  std::string body;
  for (int i = 1; i <= 5; ++i) body += Assistant("step " + std::to_string(i));
  // At most 2000 waits of 0.01 s, about 20 seconds, so a runner that holds the batch back makes
  // the test fail instead of hang.
  body += "i=0\nwhile [ ! -e " + marker + " ] && [ $i -lt 2000 ]; do sleep 0.01; i=$((i+1)); done\n";
  // "released" is written only if the marker exists, that is, only if the first batch arrived
  // while the script was still running.
  body += "[ -e " + marker + " ] && echo released > \"$FAKE_DIR/claude.waited\"\n";
  body += Assistant("step 6") + Assistant("step 7");
  Agent("claude", body);
  Queue(FakeRun{});
  RunOnce();
  EXPECT_EQ(Logged("claude", "waited"), "released\n");
  std::vector<std::string> first, second;
  for (int i = 1; i <= 5; ++i) first.push_back(Step("message", "", "step " + std::to_string(i)));
  for (int i = 6; i <= 7; ++i) second.push_back(Step("message", "", "step " + std::to_string(i)));
  // The five steps form the first request; steps 6 and 7, fewer than a batch, are sent together at
  // the end.
  EXPECT_EQ(Bodies("/runs/5/steps"), (std::vector<std::string>{Steps(first), Steps(second)}));
  // Every step precedes the finish.
  auto all = service.Requests();
  ASSERT_FALSE(all.empty());
  // The last request of all is the finish, so no steps are sent after it.
  EXPECT_TRUE(all.back().path.ends_with("/finish"));
}

TEST_F(AgentRunner, AFailedBatchIsReportedAndDropped) {
  service.On("POST", "/v1/ws/acme/agents/runs/5/steps",
             Reply::Json(500, R"({"code":"boom","message":"it broke"})"));
  std::string body;
  // Six steps give a full batch of five and one left over. Both requests fail, and each failure is
  // printed on its own line.
  for (int i = 1; i <= 6; ++i) body += Assistant("step " + std::to_string(i));
  Agent("claude", body + Print(R"({"type":"result","result":"ok"})"));
  Queue(FakeRun{});
  EXPECT_EQ(RunOnce(),
            "run 5: ABC-12 Fix the bug (claude)\nsteps: 500 boom: it broke\nsteps: 500 boom: it broke\n"
            "run 5: done\n");
  EXPECT_EQ(Sent("/runs/5/steps").size(), 2u);
  // Dropped batches do not fail the run: it is still done, with its answer.
  EXPECT_EQ(Bodies("/runs/5/finish"), std::vector<std::string>{Finish("0.000000", "", 0, 0, "ok", "done")});
}

TEST_F(AgentRunner, AStepBodyIsCutToFourThousandCharacters) {
  std::string long_text;
  // 4500 two-byte characters. The cut keeps 4000 characters (8000 bytes), not 4000 bytes.
  for (int i = 0; i < 4500; ++i) long_text += "ğ";
  Agent("claude", Assistant(long_text));
  Queue(FakeRun{});
  RunOnce();
  std::string cut;
  for (int i = 0; i < 4000; ++i) cut += "ğ";
  EXPECT_EQ(Bodies("/runs/5/steps"), std::vector<std::string>{Steps({Step("message", "", cut)})});
}

TEST_F(AgentRunner, AChildThatReadsNoneOfItsPromptStillFinishes) {
  Agent("claude", Print(R"({"type":"result","result":"did not read"})"), /*reads_input=*/false);
  // 10 << 20 bytes of prompt that the child never reads. The run must still reach its finish
  // instead of waiting to write it all.
  Queue(FakeRun{.prompt = std::string(10 << 20, 'p')});
  EXPECT_EQ(RunOnce(), "run 5: ABC-12 Fix the bug (claude)\nrun 5: done\n");
  EXPECT_EQ(Bodies("/runs/5/finish"),
            std::vector<std::string>{Finish("0.000000", "", 0, 0, "did not read", "done")});
}

TEST_F(AgentRunner, FiftyMegabytesOfErrorOutputKeepTheFirstTwoThousandCharacters) {
  // 52,428,800 bytes are 50 MiB of "é" lines, 3 bytes each, all on standard error.
  Agent("codex", "yes 'é' | head -c 52428800 >&2\nexit 1");
  Queue(FakeRun{.runner = "codex"});
  RunOnce();
  std::string kept;
  // 2000 characters are 1000 pairs of é and a line feed; the trailing line feed is then trimmed,
  // leaving 1999.
  for (int i = 0; i < 1000; ++i) kept += "é\n";
  kept.pop_back();
  EXPECT_EQ(Bodies("/runs/5/finish"),
            std::vector<std::string>{Finish("0.000000", "exit status 1\n" + kept, 0, 0, "", "failed")});
}

TEST_F(AgentRunner, ALineLongerThanSixteenMegabytesFailsTheRunWithoutStalling) {
  // 17,000,000 bytes on one line exceed the 16,777,216-byte limit. The result printed after it,
  // and 4,000,000 more bytes, must neither change the outcome nor leave the runner waiting.
  Agent("claude", Assistant("before") + "head -c 17000000 /dev/zero | tr '\\0' a\necho\n" +
                      Print(R"({"type":"result","result":"after"})") +
                      "head -c 4000000 /dev/zero >&1\n");
  Queue(FakeRun{});
  EXPECT_EQ(RunOnce(),
            "run 5: ABC-12 Fix the bug (claude)\n"
            "run 5 failed: the coding agent wrote a line longer than 16 MiB\nrun 5: failed\n");
  // The step read before the long line is still sent, but "after" never becomes the answer.
  EXPECT_EQ(Bodies("/runs/5/steps"), std::vector<std::string>{Steps({Step("message", "", "before")})});
  EXPECT_EQ(Bodies("/runs/5/finish"),
            std::vector<std::string>{Finish(
                "0.000000", "the coding agent wrote a line longer than 16 MiB", 0, 0, "", "failed")});
}

// A command that starts a server in the background leaves it holding the
// output pipe: the run ends with the command, not with the server (a hang,
// here, is the failure).
TEST_F(AgentRunner, WhatTheAgentLeftRunningDoesNotHoldUpTheFinish) {
  const std::string left = (dir_ / "left.pid").string();
  // The background sleep writes its process id to a file, so the test can kill it once the run has
  // finished.
  Queue(FakeRun{.runner = "command", .command = "sleep 600 & echo $! > " + left + "; echo started"});
  EXPECT_EQ(RunOnce(), "run 5: ABC-12 Fix the bug (command)\nrun 5: done\n");
  EXPECT_EQ(Bodies("/runs/5/finish"),
            std::vector<std::string>{Finish("0.000000", "", 0, 0, "started", "done")});
  ::kill(std::stoi(testing::ReadFile(left)), SIGKILL);
}

// A failed claim is also the runner's error, so that its command can end
// with a failed status; an empty queue is not.
TEST_F(AgentRunner, OnceWithoutARunOrWithAFailedClaim) {
  struct Case {
    std::optional<Reply> claim;
    std::string out;
  };
  // Nothing queued is an empty queue and a success. A 401 error, a 201 that is not the expected
  // status, and a 200 that is not JSON each print their reason and then "no run waits".
  const std::vector<Case> cases = {
      {std::nullopt, "no run waits\n"},
      {Reply::Json(401, R"({"code":"unauthorized","message":"bad key"})"),
       "claim: 401 unauthorized: bad key\nno run waits\n"},
      {Reply::Json(201, R"({"work":null})"),
       "claim: unexpected answer from the service: 201 Created with content type \"application/json\"\n"
       "no run waits\n"},
      {Reply{.status = 200, .headers = {{"Content-Type", "text/plain"}}, .body = "ok"},
       "claim: unexpected answer from the service: 200 OK with content type \"text/plain\"\n"
       "no run waits\n"},
  };
  for (const Case& c : cases) {
    if (c.claim) Queue(*c.claim);
    Status ended;
    EXPECT_EQ(RunWith(Options(), Context::Background(), &ended), c.out);
    if (!c.claim) {
      EXPECT_TRUE(ended) << ended.error().Text();
      continue;
    }
    ASSERT_FALSE(ended) << c.out;
    // The error is a ClaimFailed, and its text is exactly the line printed before "no run waits".
    EXPECT_NE(ended.error().As<ClaimFailed>(), nullptr);
    EXPECT_EQ(ended.error().Text() + "\nno run waits\n", c.out);
  }
}

TEST_F(AgentRunner, AFailedFinishIsReportedAndTheLoopGoesOn) {
  service.On("POST", "/v1/ws/acme/agents/runs/5/finish",
             Reply::Json(404, R"({"code":"not_found","message":"no such run"})"));
  Queue(FakeRun{.runner = "model"});
  // When the finish request fails, its reason is printed in place of the "run 5: failed" line.
  EXPECT_EQ(RunOnce(),
            "run 5: ABC-12 Fix the bug (model)\n"
            "run 5 failed: this agent runs on the server, not in a runner\n"
            "finish: 404 not_found: no such run\n");
}

// Waits are counted, not taken: the fake wait ends the runner at its second
// call.
TEST_F(AgentRunner, WaitsOnlyWhenNoRunWasCarriedOut) {
  struct Case {
    std::chrono::nanoseconds interval;
    Clock::duration expected;
  };
  // An interval of zero or a negative one becomes 10 seconds, and 250 ms is kept as given.
  const std::vector<Case> cases = {{0s, 10s}, {-5s, 10s}, {250ms, 250ms}};
  for (const Case& c : cases) {
    service.ClearRequests();
    Queue(FakeRun{.runner = "model"});
    Queue(FakeRun{.id = 9, .runner = "model"});
    std::vector<Clock::duration> waits;
    std::vector<std::size_t> claims_before;
    RunOptions opts = Options();
    opts.Once = false;
    opts.Interval = c.interval;
    opts.Wait = [&](const Context&, Clock::duration d) {
      waits.push_back(d);
      claims_before.push_back(Sent("/runner/claim").size());
      // Returning true on the second wait is what ends the runner.
      return waits.size() == 2;
    };
    RunWith(opts);
    EXPECT_EQ(waits, (std::vector<Clock::duration>{c.expected, c.expected}));
    // Two runs, one claim after the other, then the empty claim that waits.
    EXPECT_EQ(claims_before, (std::vector<std::size_t>{3, 4}));
  }
}

TEST_F(AgentRunner, ACancelledWaitOrClaimEndsTheRunnerQuietly) {
  auto [ctx, cancel] = WithCancel(Context::Background());
  RunOptions opts = Options();
  opts.Once = false;
  // The hour-long interval means the runner can only end here through cancellation.
  opts.Interval = 1h;
  std::thread canceller([&, cancel = cancel] {
    while (Sent("/runner/claim").empty()) std::this_thread::yield();
    cancel();
  });
  // A cancellation while claiming or waiting prints nothing and is not an error.
  EXPECT_EQ(RunWith(opts, ctx), "");
  canceller.join();
  cancel();
}

// The interrupt comes while the service is handing out a run: the run is
// the runner's all the same, and is finished without starting the agent.
TEST_F(AgentRunner, ARunClaimedAsTheRunnerIsInterruptedIsFinished) {
  auto [ctx, cancel] = WithCancel(Context::Background());
  service.On("POST", "/v1/ws/acme/agents/runner/claim", [cancel = cancel](const RecordedRequest&) {
    // Cancelled before the reply is sent, so the runner receives the run already cancelled.
    cancel();
    return Reply::Json(200, testing::ClaimBody(FakeRun{}));
  });
  Agent("claude", Print(R"({"type":"result","result":"ran"})"));
  RunOptions opts = Options();
  opts.Once = false;
  EXPECT_EQ(RunWith(opts, ctx),
            "run 5: ABC-12 Fix the bug (claude)\nrun 5 failed: interrupted\nrun 5: failed\n");
  EXPECT_EQ(Bodies("/runs/5/finish"),
            std::vector<std::string>{Finish("0.000000", "interrupted", 0, 0, "", "failed")});
  EXPECT_FALSE(Ran("claude"));
  // Only one claim is made: after the interrupted run the runner does not claim again.
  EXPECT_EQ(Sent("/runner/claim").size(), 1u);
}

// The cancellation arrives once the agent has sent its first batch and is
// blocked for good: the agent is ended and the run still finished.
TEST_F(AgentRunner, ACancelledRunEndsTheAgentAndIsFinishedAsInterrupted) {
  auto [ctx, cancel] = WithCancel(Context::Background());
  std::promise<void> first_batch;
  service.On("POST", "/v1/ws/acme/agents/runs/5/steps", [&](const RecordedRequest&) {
    first_batch.set_value();
    return Reply{.status = 204};
  });
  std::string body = "echo $$ > \"$FAKE_DIR/claude.pid\"\n";
  for (int i = 1; i <= 5; ++i) body += Assistant("step " + std::to_string(i));
  // exec replaces the shell with sleep, so the logged process id is the process that must be
  // ended.
  Agent("claude", body + "exec sleep 600");
  Queue(FakeRun{});
  std::thread canceller([&, cancel = cancel] {
    // The cancellation waits for the first steps request, so it comes while the agent is running.
    first_batch.get_future().wait();
    cancel();
  });
  RunOptions opts = Options();
  opts.Once = false;
  const std::string out = RunWith(opts, ctx);
  canceller.join();
  EXPECT_TRUE(out.starts_with("run 5: ABC-12 Fix the bug (claude)\n")) << out;
  EXPECT_TRUE(out.ends_with("run 5 failed: interrupted\nrun 5: failed\n")) << out;
  EXPECT_EQ(Bodies("/runs/5/finish"),
            std::vector<std::string>{Finish("0.000000", "interrupted", 0, 0, "", "failed")});
  const pid_t pid = std::stoi(Logged("claude", "pid"));
  // kill with signal 0 failing shows that the agent process no longer exists.
  EXPECT_EQ(::kill(pid, 0), -1);
  // No claim after the cancellation.
  EXPECT_EQ(Sent("/runner/claim").size(), 1u);
}

}  // namespace
}  // namespace tavro::agent
