// `tavro mcp` run end to end: JSON-RPC lines on its standard input, the
// service's MCP endpoint on loopback, and nothing but protocol on its
// standard output.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pelk/jsonrpc.h"
#include "tests/support/fake_service.h"
#include "tests/support/files.h"
#include "tests/support/remote_mcp.h"
#include "tests/support/run_program.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using testing::FakeService;
using testing::Outcome;
using testing::RecordedRequest;
using testing::Reply;

// Four JSON-RPC lines, each ending in a newline: initialize (id 1), the initialized notification
// (no id), tools/list (id 2) and a tools/call of "items" (id 3). Only the three lines with ids get
// an answer, so a run over this input expects three output lines.
const std::string kInput =
    "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{\"protocolVersion\":"
    "\"2025-06-18\",\"capabilities\":{},\"clientInfo\":{\"name\":\"ai\",\"version\":\"1\"}}}\n"
    "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
    "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/list\"}\n"
    "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"tools/call\",\"params\":{\"name\":\"items\","
    "\"arguments\":{\"q\":\"open\"}}}\n";

// Each test gets a fresh temporary home, an environment with a token and a fixed locale, and a
// fake service whose /v1/mcp route answers like an MCP server.
class TavroMcp : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing X's in place, so the pattern has to be a writable array rather
    // than a string literal.
    char pattern[] = "/tmp/tavro-mcp-XXXXXX";
    home_ = mkdtemp(pattern);
    // XDG_CONFIG_HOME points under home_, where SignedIn writes config.toml. TAVRO_TOKEN is the
    // token that the first test expects in each request's Authorization header.
    env_ = {{"HOME", home_.string()},
            {"XDG_CONFIG_HOME", (home_ / "cfg").string()},
            {"TAVRO_TOKEN", "tok-1"},
            {"PATH", "/usr/bin:/bin"},
            {"LANG", "C.UTF-8"}};
    // The handler answers by method. Notifications get a bare 202. initialize and tools/list get
    // fixed results. Every other request, tools/call included, gets the "2 items" content. Each
    // answer carries the request's own id through ResultText.
    service_.On("POST", "/v1/mcp", [](const RecordedRequest& req) {
      mcp::Message m = mcp::ReadMessage(req.body);
      // This check comes first because a notification has no id to answer.
      if (m.kind == mcp::Message::Kind::kNotification) return Reply{.status = 202};
      std::string result = R"({"content":[{"type":"text","text":"2 items"}]})";
      if (m.method == "initialize")
        result =
            R"({"protocolVersion":"2025-06-18","capabilities":{"tools":{}},"serverInfo":{"name":"svc","version":"1"}})";
      if (m.method == "tools/list")
        result = R"({"tools":[{"name":"items","inputSchema":{"type":"object"}}]})";
      return Reply::Json(200, mcp::ResultText(m.id, result));
    });
  }
  void TearDown() override { fs::remove_all(home_); }

  // The caller picks the server string, so tests can try a trailing slash ("/v1/" vs "/v1") or
  // credentials in the URL. Both slash forms are expected to reach /v1/mcp.
  void SignedIn(const std::string& server) {
    testing::WriteFile(home_ / "cfg" / "tavro" / "config.toml",
                       "server = \"" + server +
                           "\"\nworkspace = \"acme\"\n"
                           "\n[workspaces.acme]\nname = \"Acme\"\ntoken_id = 7\n"
                           "expires = 2031-05-06T07:08:09+03:00\nuser_id = 1\n");
  }

  // Entries in extra add to or override the base environment, for example LC_ALL. The input is
  // always kInput, and the scratch directory is the temporary home.
  testing::ProgramRun Program(std::vector<std::string> args,
                              std::map<std::string, std::string> extra = {}) {
    auto env = env_;
    for (auto& [k, v] : extra) env[k] = v;
    return {.program = std::string(TAVRO_BUILD_DIR) + "/tavro",
            .args = std::move(args),
            .env = std::move(env),
            .input = kInput,
            .scratch = home_};
  }
  // Runs the program to completion, with kInput written to it whole.
  Outcome Run(std::vector<std::string> args, std::map<std::string, std::string> extra = {}) {
    return testing::RunProgram(Program(std::move(args), std::move(extra)));
  }

  fs::path home_;
  std::map<std::string, std::string> env_;
  FakeService service_;
};

TEST_F(TavroMcp, ServesTheWorkspaceToolsOnStandardStreams) {
  SignedIn(service_.URL() + "/v1/");
  // The same exchange runs with and without --json: the flag must not change the protocol output.
  for (const auto& args :
       {std::vector<std::string>{"mcp"}, std::vector<std::string>{"--json", "mcp"}}) {
    // Clearing requests first means the header checks below see only this pass's requests.
    service_.ClearRequests();
    // An AI client keeps the input open until it has its answers.
    testing::RunningProgram tavro(Program(args, {{"LC_ALL", "tr_TR.UTF-8"}}));
    std::string out;
    // at is the start of a line and nl its newline. For the first line, at=0 and the substring
    // holds the nl characters before the newline. The loop ends when no newline follows at, after
    // the four lines.
    for (std::size_t at = 0, nl; (nl = kInput.find('\n', at)) != std::string::npos; at = nl + 1)
      ASSERT_TRUE(tavro.WriteLine(kInput.substr(at, nl - at)));
    // Exactly three lines are read, one per id. A fourth read would block, since the notification
    // gets no answer.
    for (int i = 0; i < 3; ++i) {
      auto line = tavro.ReadLine();
      ASSERT_TRUE(line) << tavro.Err();
      out += *line + "\n";
    }
    // Closing the input is what lets the program finish. After that it must exit 0 and write
    // nothing more.
    tavro.CloseInput();
    EXPECT_EQ(tavro.Wait(), 0) << tavro.Err();
    EXPECT_EQ(tavro.ReadLine(), std::nullopt);
    EXPECT_EQ(tavro.Err(), "");
    // The handshake's answer names the build's revision as the version.
    const std::string handshake =
        R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18","capabilities":{"tools":{"listChanged":false}},"serverInfo":{"name":"tavro","version":")";
    const std::string rest =
        "\"}}}\n"
        R"({"jsonrpc":"2.0","id":2,"result":{"tools":[{"name":"items","inputSchema":{"type":"object"}}]}})"
        "\n"
        R"({"jsonrpc":"2.0","id":3,"result":{"content":[{"type":"text","text":"2 items"}]}})"
        "\n";
    EXPECT_TRUE(out.starts_with(handshake)) << out;
    EXPECT_TRUE(out.ends_with(rest)) << out;
    // The length check means something lies between the prefix and the suffix. So the version is
    // non-empty, and the two checked parts do not overlap.
    EXPECT_GT(out.size(), handshake.size() + rest.size()) << out;
    auto requests = service_.Requests();
    ASSERT_FALSE(requests.empty());
    for (const auto& r : requests) {
      EXPECT_EQ(r.path, "/v1/mcp");
      EXPECT_EQ(r.Header("Authorization").value_or(""), "Bearer tok-1");
      EXPECT_EQ(r.Header("Accept-Language").value_or(""), "tr");
    }
  }
}

TEST_F(TavroMcp, FailsBeforeWritingAnything) {
  // No config has been written yet, so the program has no sign-in.
  Outcome none = Run({"mcp"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("not signed in"), std::string::npos) << none.err;

  SignedIn(service_.URL() + "/v1");
  // This 401 route is meant to answer instead of the handler from SetUp, so the connection is
  // refused.
  service_.On("POST", "/v1/mcp", Reply::Json(401, R"({"code":"unauthorized"})"));
  Outcome refused = Run({"mcp"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  // The error names the full endpoint: the server "…/v1" joined with "/mcp".
  EXPECT_NE(refused.err.find("mcp bridge: connect " + service_.URL() + "/v1/mcp: "),
            std::string::npos)
      << refused.err;

  // An address with a password shows it hidden, as everywhere.
  const std::string host = service_.URL().substr(std::string("http://").size());
  // The URL carries a user and a password. The error must show xxxxx in the password's place, and
  // the real password must not appear on stderr anywhere.
  SignedIn("http://ann:s3cret@" + host + "/v1");
  Outcome hidden = Run({"mcp"});
  EXPECT_EQ(hidden.status, 1);
  EXPECT_NE(hidden.err.find("mcp bridge: connect http://ann:xxxxx@" + host + "/v1/mcp: "),
            std::string::npos)
      << hidden.err;
  EXPECT_EQ(hidden.err.find("s3cret"), std::string::npos) << hidden.err;
}

// The client closes the input while a call hangs at a remote that answers
// nothing more: the program still ends, and well, once the calls' grace is
// over.
TEST_F(TavroMcp, EndsWhenTheInputClosesDuringACall) {
  testing::RemoteMcp remote({{testing::McpTool("stall")}});
  remote.stall_delete = true;
  SignedIn(remote.service.URL() + "/v1");
  testing::RunningProgram tavro(Program({"mcp"}));
  ASSERT_TRUE(tavro.WriteLine(
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"stall"}})"));
  // Waiting until the remote has the call makes the input close while the call is in flight.
  ASSERT_TRUE(testing::Eventually([&] { return remote.Posts("tools/call").size() == 1; }))
      << tavro.Err();
  tavro.CloseInput();
  // The program exits 0 even though the call got no answer, and it writes no line for id 1.
  EXPECT_EQ(tavro.Wait(), 0) << tavro.Err();
  EXPECT_EQ(tavro.ReadLine(), std::nullopt);
  // Ending the program sends exactly one DELETE to the remote.
  EXPECT_TRUE(testing::Eventually([&] { return remote.Deletes() == 1; }));
}

// The client goes while the service has not answered the handshake: the
// program ends after the same grace, not after the handshake's whole time.
TEST_F(TavroMcp, EndsWhenTheInputClosesDuringTheHandshake) {
  // An hour-long delay means the initialize request is never answered within the test.
  service_.On("POST", "/v1/mcp", Reply{.delay = std::chrono::hours(1)});
  SignedIn(service_.URL() + "/v1");
  testing::RunningProgram tavro(Program({"mcp"}));
  ASSERT_TRUE(tavro.WriteLine(kInput.substr(0, kInput.find('\n'))));
  ASSERT_TRUE(testing::Eventually([&] { return service_.RequestCount() == 1; })) << tavro.Err();
  tavro.CloseInput();
  // Unlike a hanging call, a handshake with no answer ends with status 1 and the message below.
  EXPECT_EQ(tavro.Wait(), 1) << tavro.Err();
  EXPECT_EQ(tavro.ReadLine(), std::nullopt);
  EXPECT_EQ(tavro.Err(), "error: mcp bridge: connect " + service_.URL() +
                             "/v1/mcp: the client closed its input and the server did not answer "
                             "within 2000 ms\n");
}

// Requests piped in whole, as `printf ... | tavro mcp` does: the input ends
// before the call's answer comes, and the answer is still written.
TEST_F(TavroMcp, AnswersTheCallsReadBeforeTheInputEnded) {
  testing::RemoteMcp remote({{testing::McpTool("late")}});
  SignedIn(remote.service.URL() + "/v1");
  testing::ProgramRun run = Program({"mcp"});
  // This input has no tools/list, and its initialize has only a protocol version. Two answers are
  // expected: id 1 and id 2.
  run.input =
      "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{\"protocolVersion\":"
      "\"2025-06-18\"}}\n"
      "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"late\","
      "\"arguments\":{\"n\":2}}}\n";
  Outcome o = testing::RunProgram(run);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  // The first newline separates the handshake answer from the call's. Everything after it must be
  // exactly the call's line, so nothing answers the notification.
  const std::size_t first = o.out.find('\n');
  ASSERT_NE(first, std::string::npos) << o.out;
  EXPECT_TRUE(o.out.starts_with(R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":)")) << o.out;
  // The remote's "late" tool answers with its arguments as text, so {"n":2} comes back escaped
  // inside the text field.
  EXPECT_EQ(o.out.substr(first + 1),
            R"({"jsonrpc":"2.0","id":2,"result":{"content":[{"type":"text","text":"{\"n\":2}"}]}})"
            "\n");
  EXPECT_EQ(remote.Deletes(), 1u);
}

}  // namespace
}  // namespace tavro
