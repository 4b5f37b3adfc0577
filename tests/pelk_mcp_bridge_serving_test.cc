// The MCP bridge as a long-running server: requests answered while calls
// run, calls cancelled by the client and at the remote, the end of the
// client's input while calls hang, the remote's own requests, a remote that
// forgets the session, a large streamed result, and a handshake that never
// comes, with the client there or gone.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "http/curl_doer.h"
#include "json/raw_json.h"
#include "pelk/bridge.h"
#include "pelk/jsonrpc.h"
#include "tests/support/fake_service.h"
#include "tests/support/remote_mcp.h"

namespace tavro::mcp {
namespace {

using testing::BridgeRun;
using testing::CallLine;
using testing::Eventually;
using testing::FakeService;
using testing::Handshake;
using testing::kInitialize;
using testing::McpTool;
using testing::Ping;
using testing::RecordedRequest;
using testing::RemoteMcp;
using testing::Reply;

std::string Echo(std::string_view id) {
  return R"({"jsonrpc":"2.0","id":)" + std::string(id) +
         R"(,"result":{"content":[{"type":"text","text":"{\"n\":)" + std::string(id) + R"(}"}]}})";
}

// The remote's id of a call it received.
std::string RemoteId(const RecordedRequest& r) { return ReadMessage(r.body).id; }

TEST(McpServing, PingAndListAreAnsweredWhileCallsRun) {
  RemoteMcp remote({{McpTool("slow")}});
  BridgeRun bridge({.Endpoint = remote.Endpoint(), .Name = "tavro"});
  Handshake(bridge);
  ASSERT_TRUE(bridge.Send(CallLine("1", "slow")));
  ASSERT_TRUE(bridge.Send(CallLine("2", "slow")));
  // Both calls are at the remote at once.
  ASSERT_TRUE(Eventually([&] { return remote.Posts("tools/call").size() == 2; }));
  ASSERT_TRUE(bridge.Send(Ping("3")));
  EXPECT_EQ(bridge.Next(), R"({"jsonrpc":"2.0","id":3,"result":{}})");
  ASSERT_TRUE(bridge.Send(R"({"jsonrpc":"2.0","id":4,"method":"tools/list"})"));
  EXPECT_EQ(bridge.Next(), R"({"jsonrpc":"2.0","id":4,"result":{"tools":[)" + McpTool("slow") + "]}}");
  remote.Open();
  auto answers = bridge.Answers(2);
  EXPECT_EQ(answers["1"], Echo("1"));
  EXPECT_EQ(answers["2"], Echo("2"));
}

// A worker left idle by an earlier call takes one of two calls that come
// together; the other gets a worker of its own rather than waiting behind it.
TEST(McpServing, CallsThatComeTogetherRunTogetherAfterAnEarlierCall) {
  RemoteMcp remote({{McpTool("stall"), McpTool("echo")}});
  BridgeRun bridge({.Endpoint = remote.Endpoint(), .Name = "tavro"});
  Handshake(bridge);
  ASSERT_TRUE(bridge.Send(CallLine("1", "echo")));
  EXPECT_EQ(bridge.Next(), Echo("1"));
  ASSERT_TRUE(bridge.Send(CallLine("2", "stall") + "\n" + CallLine("3", "stall")));
  EXPECT_TRUE(Eventually([&] { return remote.Posts("tools/call").size() == 3; }));
  bridge.CloseInput();
  ASSERT_TRUE(bridge.Ended()) << "the bridge did not end";
}

TEST(McpServing, ACancelledCallIsCancelledAtTheRemoteAndNotAnswered) {
  RemoteMcp remote({{McpTool("slow"), McpTool("echo")}});
  BridgeRun bridge({.Endpoint = remote.Endpoint(), .Name = "tavro"});
  Handshake(bridge);
  ASSERT_TRUE(bridge.Send(CallLine("\"c-1\"", "slow")));
  ASSERT_TRUE(Eventually([&] { return remote.Posts("tools/call").size() == 1; }));
  const std::string remote_id = RemoteId(remote.Posts("tools/call").front());
  // The id as the client wrote it, escaped another way.
  ASSERT_TRUE(bridge.Send(
      R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":"c\u002d1","reason":"no"}})"));
  ASSERT_TRUE(Eventually([&] { return remote.Posts("notifications/cancelled").size() == 1; }));
  EXPECT_EQ(remote.Posts("notifications/cancelled").front().body,
            R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)" +
                remote_id + "}}");
  // Cancelling what is unknown, or done, changes nothing.
  ASSERT_TRUE(bridge.Send(
      R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":99}})"));
  ASSERT_TRUE(bridge.Send(CallLine("5", "echo")));
  EXPECT_EQ(bridge.Next(), Echo("5"));
  remote.Open();
  ASSERT_TRUE(bridge.Send(Ping("6")));
  EXPECT_EQ(bridge.Next(), R"({"jsonrpc":"2.0","id":6,"result":{}})");
  bridge.CloseInput();
  ASSERT_TRUE(bridge.Ended());
  EXPECT_EQ(bridge.Next(), std::nullopt);  // never an answer for "c-1"
}

// The client closes its input while a call hangs at a remote that answers
// nothing more, not even the end of the session: the bridge still ends, once
// the calls' grace is over, without reporting the call as cancelled.
TEST(McpServing, TheEndOfInputEndsTheBridgeWhateverTheRemoteDoes) {
  RemoteMcp remote({{McpTool("stall")}});
  remote.stall_delete = true;
  BridgeRun bridge({.Endpoint = remote.Endpoint(), .Name = "tavro"});
  Handshake(bridge);
  ASSERT_TRUE(bridge.Send(CallLine("1", "stall")));
  ASSERT_TRUE(Eventually([&] { return remote.Posts("tools/call").size() == 1; }));
  bridge.CloseInput();
  auto ended = bridge.Ended();
  ASSERT_TRUE(ended) << "the bridge did not end";
  EXPECT_TRUE(*ended) << ended->error().Text();
  EXPECT_EQ(bridge.Next(), std::nullopt);
  EXPECT_TRUE(Eventually([&] { return remote.Deletes() == 1; }));
  EXPECT_EQ(remote.Posts("notifications/cancelled").size(), 0u);
}

// Calls already read when the input ends are still answered when their
// answers come within the grace; then the session ends.
TEST(McpServing, CallsReadBeforeTheEndOfInputAreStillAnswered) {
  RemoteMcp remote({{McpTool("late")}});
  BridgeRun bridge({.Endpoint = remote.Endpoint(), .Name = "tavro"});
  Handshake(bridge);
  std::string calls;
  const int n = 3;
  for (int i = 1; i <= n; ++i) calls += (i > 1 ? "\n" : "") + CallLine(std::to_string(i), "late");
  ASSERT_TRUE(bridge.Send(calls));
  bridge.CloseInput();
  auto answers = bridge.Answers(n);
  ASSERT_EQ(answers.size(), std::size_t(n));
  for (int i = 1; i <= n; ++i) EXPECT_EQ(answers[std::to_string(i)], Echo(std::to_string(i)));
  auto ended = bridge.Ended();
  ASSERT_TRUE(ended) << "the bridge did not end";
  EXPECT_TRUE(*ended) << ended->error().Text();
  EXPECT_EQ(remote.Deletes(), 1u);
  EXPECT_EQ(remote.Posts("notifications/cancelled").size(), 0u);
}

// What the remote asks in the middle of its answer is answered: a ping with
// an empty result, anything else with "method not found".
TEST(McpServing, TheRemotesOwnRequestsAreAnswered) {
  RemoteMcp remote({{McpTool("asks")}});
  BridgeRun bridge({.Endpoint = remote.Endpoint(), .Name = "tavro"});
  Handshake(bridge);
  ASSERT_TRUE(bridge.Send(CallLine("1", "asks")));
  EXPECT_EQ(bridge.Next(), Echo("1"));
  auto replies = remote.Posts("");
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].body, R"({"jsonrpc":"2.0","id":"srv-1","result":{}})");
  EXPECT_EQ(replies[1].body,
            R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"Method not found: roots/list"}})");
  for (const auto& r : replies) EXPECT_EQ(r.Header("Mcp-Session-Id"), "sess-1");
}

// A remote that restarted has forgotten the session: a new one is made and
// the call sent again, and the client sees nothing of it.
TEST(McpServing, AForgottenSessionIsRenewed) {
  RemoteMcp remote({{McpTool("echo")}});
  BridgeRun bridge({.Endpoint = remote.Endpoint(), .Name = "tavro"});
  Handshake(bridge);
  remote.Forget();
  remote.service.ClearRequests();
  ASSERT_TRUE(bridge.Send(CallLine("1", "echo")));
  EXPECT_EQ(bridge.Next(), Echo("1"));
  ASSERT_TRUE(bridge.Send(CallLine("2", "echo")));
  EXPECT_EQ(bridge.Next(), Echo("2"));

  std::vector<std::string> seen;
  for (const auto& r : remote.service.Requests())
    seen.push_back(ReadMessage(r.body).method + " " + r.Header("Mcp-Session-Id").value_or("-"));
  EXPECT_EQ(seen, (std::vector<std::string>{"tools/call sess-1", "initialize -",
                                            "notifications/initialized sess-2",
                                            "tools/call sess-2", "tools/call sess-2"}));
  // Forgotten again right after the new handshake: the call fails rather
  // than going round.
  remote.Forget();
  remote.service.On("POST", "/v1/mcp", Reply::Json(404, R"({"error":"gone"})"));
  ASSERT_TRUE(bridge.Send(CallLine("3", "echo")));
  auto failed = bridge.Next();
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->starts_with(R"({"jsonrpc":"2.0","id":3,"error":{"code":-32603,)")) << *failed;
}

TEST(McpServing, AnEightMegabyteStreamedResultPassesWhole) {
  RemoteMcp remote({{McpTool("big")}});
  BridgeRun bridge({.Endpoint = remote.Endpoint(), .Name = "tavro"});
  Handshake(bridge);
  ASSERT_TRUE(bridge.Send(CallLine("1", "big")));
  auto answer = bridge.Next();
  ASSERT_TRUE(answer);
  const std::string want = R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":)" +
                           json::Quote(RemoteMcp::BigText()) + "}]}}";
  EXPECT_EQ(answer->size(), want.size());
  EXPECT_TRUE(*answer == want);
}

// A remote that takes the connection and never answers the handshake fails
// the connect after the client's time-out.
TEST(McpServing, AHandshakeThatNeverComesFailsTheConnect) {
  FakeService silent;
  silent.On("POST", "/mcp", Reply{.delay = std::chrono::hours(1)});
  const std::string endpoint = silent.URL() + "/mcp";
  io::StringReader in("");
  io::StringWriter out;
  Status st = Bridge(Context::Background(), in, out,
                     {.Endpoint = endpoint,
                      .Name = "tavro",
                      .HTTPClient = http::NewHTTPClient(std::chrono::milliseconds(300))});
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().Text().starts_with("mcp bridge: connect " + endpoint + ": "))
      << st.error().Text();
  EXPECT_NE(st.error().Text().find("Client.Timeout"), std::string::npos) << st.error().Text();
  EXPECT_EQ(out.str(), "");
}

// The client closes its input while the remote has not answered the
// handshake: the bridge gives the remote the same grace as calls get, not
// the whole time a handshake may take, and says why it failed.
TEST(McpServing, TheEndOfInputCutsAHandshakeThatDoesNotCome) {
  FakeService silent;
  silent.On("POST", "/mcp", Reply{.delay = std::chrono::hours(1)});
  const std::string endpoint = silent.URL() + "/mcp";
  BridgeRun bridge({.Endpoint = endpoint, .Name = "tavro"});
  ASSERT_TRUE(bridge.Send(kInitialize));
  ASSERT_TRUE(Eventually([&] { return silent.RequestCount() == 1; }));
  bridge.CloseInput();
  auto ended = bridge.Ended();
  ASSERT_TRUE(ended) << "the bridge did not end";
  ASSERT_FALSE(*ended);
  EXPECT_EQ(ended->error().Text(),
            "mcp bridge: connect " + endpoint +
                ": the client closed its input and the server did not answer within 2000 ms");
  EXPECT_EQ(bridge.Next(), std::nullopt);
}

// The connect error names the endpoint as users may see it.
TEST(McpServing, TheConnectErrorHidesThePassword) {
  FakeService refusing;
  refusing.On("POST", "/mcp", Reply::Json(401, R"({"error":"no"})"));
  const std::string host = refusing.URL().substr(std::string("http://").size());
  io::StringReader in("");
  io::StringWriter out;
  Status st = Bridge(Context::Background(), in, out,
                     {.Endpoint = "http://ann:s3cret@" + host + "/mcp", .Name = "tavro"});
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().Text().starts_with("mcp bridge: connect http://ann:xxxxx@" + host +
                                            "/mcp: "))
      << st.error().Text();
  EXPECT_EQ(st.error().Text().find("s3cret"), std::string::npos);
}

}  // namespace
}  // namespace tavro::mcp
