// The MCP bridge against a remote MCP server on loopback that speaks the
// streamable HTTP transport: handshake, paged tool list, forwarded calls,
// answers as JSON and as event streams, and failures of the remote side.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "http/curl_doer.h"
#include "json/raw_json.h"
#include "pelk/bridge.h"
#include "pelk/header_transport.h"
#include "pelk/jsonrpc.h"
#include "tests/support/fake_doer.h"
#include "tests/support/fake_service.h"
#include "tests/support/remote_mcp.h"

namespace tavro::mcp {
namespace {

using testing::BridgeRun;
using testing::FakeService;
using testing::RecordedRequest;
using testing::RemoteMcp;
using testing::Reply;

// Shorthand for the tool description the fake remote lists; tools/list answers are expected to
// carry it back unchanged, byte for byte.
std::string Tool(const std::string& name) { return testing::McpTool(name); }

// Outcome of one blocking bridge run: the status Bridge returned and all it wrote to its output.
struct Run {
  Status status;
  std::string out;
};

// Runs the bridge on a fixed input that ends after the given text, and collects the output only
// after Bridge has returned.
Run RunBridge(BridgeOptions opts, const std::string& input) {
  io::StringReader in(input);
  io::StringWriter out;
  Status st = Bridge(Context::Background(), in, out, std::move(opts));
  return {st, out.str()};
}

// Appends the newline that ends each message, so expected output can be built the same way the
// input is.
std::string Line(std::string_view s) { return std::string(s) + "\n"; }

// Each required option is left out on its own; the remote is built with one empty page only to
// give a real endpoint in the second case.
TEST(McpBridge, RequiresEndpointAndName) {
  RemoteMcp remote(std::vector<std::vector<std::string>>(1));
  for (auto [endpoint, name] : {std::pair{std::string(), std::string("tavro")},
                                std::pair{remote.Endpoint(), std::string()}}) {
    auto run = RunBridge({.Endpoint = endpoint, .Name = name}, "");
    ASSERT_FALSE(run.status);
    EXPECT_EQ(run.status.error().Text(), "mcp bridge: Endpoint and Name are required");
  }
  // The options are checked before any connect, so the remote saw no request.
  EXPECT_EQ(remote.service.RequestCount(), 0u);
}

TEST(McpBridge, ServesTheRemoteToolsAndForwardsCalls) {
  // Three pages of tools: the bridge must follow the remote's paging to the end, giving three
  // tools/list posts and one list of five in page order.
  RemoteMcp remote({{Tool("a"), Tool("b")}, {Tool("fail"), Tool("sse")}, {Tool("gone")}});
  const std::string input =
      Line(
          R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"ai","version":"1"}}})") +
      Line(R"({"jsonrpc":"2.0","method":"notifications/initialized"})") +
      Line(R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})") +
      Line(
          R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"a","arguments":{ "z":1, "a":[1.0,"\u00e9"] },"_meta":{"progressToken":5}}})") +
      Line(R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"b"}})") +
      Line(
          R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"fail","arguments":{}}})") +
      Line(
          R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"sse","arguments":{"q":"x"}}})") +
      Line(
          R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"gone","arguments":{}}})") +
      Line(R"({"jsonrpc":"2.0","id":8,"method":"ping"})");
  // The client keeps its input open until it has every answer: the calls
  // run beside the reading, so their answers come in any order.
  std::vector<std::string> lines;
  {
    BridgeRun bridge({.Endpoint = remote.Endpoint(),
                      .Token = "tok-9",
                      .Header = {{"x-extra", {"one", "two"}}},
                      .Name = "tavro",
                      .Version = "rev1"});
    ASSERT_TRUE(bridge.Send(input.substr(0, input.size() - 1)));
    // The checks below take lines[i] as the answer to id i+1, so the answers must come out in id
    // order; with single-digit ids, string order and number order agree.
    for (const auto& [id, line] : bridge.Answers(8)) lines.push_back(line);
    bridge.CloseInput();
    // Ended is empty if the bridge did not end; inside is the status the bridge ended with.
    auto ended = bridge.Ended();
    ASSERT_TRUE(ended);
    ASSERT_TRUE(*ended) << ended->error().Text();
    EXPECT_EQ(bridge.Next(), std::nullopt);
  }
  // The handshake answer carries the Name and Version given in the options.
  EXPECT_EQ(
      lines[0],
      R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18","capabilities":{"tools":{"listChanged":false}},"serverInfo":{"name":"tavro","version":"rev1"},"instructions":"be kind"}})");
  EXPECT_EQ(lines[1], R"({"jsonrpc":"2.0","id":2,"result":{"tools":[)" + Tool("a") + "," +
                          Tool("b") + "," + Tool("fail") + "," + Tool("sse") + "," + Tool("gone") +
                          "]}}");
  EXPECT_EQ(
      lines[2],
      R"({"jsonrpc":"2.0","id":3,"result":{"content":[{"type":"text","text":"{ \"z\":1, \"a\":[1.0,\"\\u00e9\"] }"}]}})");
  // A call without arguments is sent without an arguments member (checked below), and the echo
  // returns empty text.
  EXPECT_EQ(lines[3],
            R"({"jsonrpc":"2.0","id":4,"result":{"content":[{"type":"text","text":""}]}})");
  // A JSON-RPC error from the remote reaches the client with its code and message unchanged.
  EXPECT_EQ(lines[4],
            R"({"jsonrpc":"2.0","id":5,"error":{"code":-32000,"message":"no such item"}})");
  EXPECT_EQ(
      lines[5],
      R"({"jsonrpc":"2.0","id":6,"result":{"content":[{"type":"text","text":"{\"q\":\"x\"}"}]}})");
  // A failure on the remote side that is not an error it sent becomes an internal error, -32603;
  // only the start is checked because the message varies.
  EXPECT_TRUE(lines[6].starts_with(R"({"jsonrpc":"2.0","id":7,"error":{"code":-32603,"message":")"))
      << lines[6];
  EXPECT_EQ(lines[7], R"({"jsonrpc":"2.0","id":8,"result":{}})");

  // The handshake, three pages, five calls, one session end.
  EXPECT_EQ(remote.Posts("initialize").size(), 1u);
  EXPECT_EQ(remote.Posts("notifications/initialized").size(), 1u);
  EXPECT_EQ(remote.Posts("tools/list").size(), 3u);
  // The calls ran at once, so they reached the remote in any order.
  std::map<std::string, RecordedRequest> calls;
  // Calls are keyed by their name as raw JSON, quotes included, because PickMembers gives the
  // member's text without parsing it.
  for (const auto& r : remote.Posts("tools/call")) {
    const Message m = ReadMessage(r.body);
    auto params = json::PickMembers(m.params, {"name"});
    ASSERT_TRUE(params);
    calls[std::string((*params)[0])] = r;
  }
  ASSERT_EQ(calls.size(), 5u);
  // The client's _meta, with its progress token, is not passed on to the remote.
  EXPECT_EQ(calls["\"a\""].body.find("_meta"), std::string::npos);
  EXPECT_EQ(calls["\"b\""].body.find("arguments"), std::string::npos);
  // Closing the input ends the remote session with exactly one DELETE.
  EXPECT_EQ(remote.Deletes(), 1u);
  // Every request, the handshake included, carries the token as a bearer header and both extra
  // values in order, under the canonical header name.
  for (const auto& r : remote.service.Requests()) {
    EXPECT_EQ(r.Header("Authorization").value_or(""), "Bearer tok-9");
    std::vector<std::string> extra;
    for (const auto& [k, v] : r.headers)
      if (k == "X-Extra") extra.push_back(v);
    EXPECT_EQ(extra, (std::vector<std::string>{"one", "two"}));
    // The initialize post comes before there is a session. Only later posts carry the session id
    // and a protocol version, and that version is 2025-03-26, not the client's 2025-06-18.
    if (ReadMessage(r.body).method == "initialize") continue;
    EXPECT_EQ(r.Header("Mcp-Session-Id").value_or(""), "sess-1");
    EXPECT_EQ(r.Header("MCP-Protocol-Version").value_or(""), "2025-03-26");
  }
  // Posts accept either a plain JSON answer or an event stream.
  EXPECT_EQ(calls["\"a\""].Header("Accept").value_or(""), "application/json, text/event-stream");
  EXPECT_EQ(calls["\"a\""].Header("Content-Type").value_or(""), "application/json");
}

// With no Token, no Authorization header is sent; one empty page yields an empty tool list, even
// without a client handshake.
TEST(McpBridge, WithoutTokenOrToolsServesAnEmptyList) {
  RemoteMcp remote(std::vector<std::vector<std::string>>(1));
  auto run = RunBridge({.Endpoint = remote.Endpoint(), .Name = "tavro"},
                       Line(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"));
  ASSERT_TRUE(run.status) << run.status.error().Text();
  EXPECT_EQ(run.out, Line(R"({"jsonrpc":"2.0","id":1,"result":{"tools":[]}})"));
  for (const auto& r : remote.service.Requests()) EXPECT_FALSE(r.Header("Authorization"));
}

// refuse_list makes the remote answer tools/list with 401. The ping is never answered, the run
// fails with the page's error, and the session is still deleted.
TEST(McpBridge, AFailedPageEndsTheRunAndTheSession) {
  RemoteMcp remote({{Tool("a")}});
  remote.refuse_list = true;
  auto run = RunBridge({.Endpoint = remote.Endpoint(), .Name = "tavro"},
                       Line(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"));
  ASSERT_FALSE(run.status);
  EXPECT_EQ(
      run.status.error().Text(),
      R"(mcp bridge: list tools: tools/list: the server answered 401 Unauthorized: {"error":"token expired"})");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(remote.Deletes(), 1u);
}

// The service is destroyed when its block ends, so the endpoint points at a server that is no
// longer there.
TEST(McpBridge, AnUnreachableEndpointFailsTheConnect) {
  std::string endpoint;
  {
    FakeService gone;
    endpoint = gone.URL() + "/v1/mcp";
  }
  auto run = RunBridge({.Endpoint = endpoint, .Name = "tavro"}, "");
  ASSERT_FALSE(run.status);
  EXPECT_TRUE(run.status.error().Text().starts_with("mcp bridge: connect " + endpoint + ": "))
      << run.status.error().Text();
}

// A refused handshake ends the run with no retry: the service sees exactly one request.
TEST(McpBridge, ARefusedHandshakeFailsTheConnect) {
  FakeService service;
  service.On("POST", "/mcp", Reply::Json(401, R"({"error":"bad token"})"));
  auto run = RunBridge({.Endpoint = service.URL() + "/mcp", .Token = "t", .Name = "tavro"}, "");
  ASSERT_FALSE(run.status);
  EXPECT_EQ(run.status.error().Text(),
            "mcp bridge: connect " + service.URL() +
                R"(/mcp: initialize: the server answered 401 Unauthorized: {"error":"bad token"})");
  EXPECT_EQ(service.RequestCount(), 1u);
}

// Each dash-separated word gets an upper-case first letter and lower-case rest. A name with a
// space is left as given, and an empty first word still capitalizes the word after the dash.
TEST(HeaderTransport, CanonicalNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"accept-language", "Accept-Language"},
      {"X-EXTRA", "X-Extra"},
      {"mcp-session-id", "Mcp-Session-Id"},
      {"a b", "a b"},
      {"-x", "-X"}};
  for (const auto& [in, want] : cases) EXPECT_EQ(CanonicalHeaderName(in), want) << in;
}

// The request handed on is a copy with the headers added; the caller's, its
// body lent to the copy rather than copied, is as it was once sent.
TEST(HeaderTransport, SendsACopyAndLeavesTheRequestAsItWas) {
  auto next = std::make_shared<testing::FakeDoer>();
  // The transport adds the token and the extra header values to each request it passes on.
  HeaderTransport transport(next, "tok", {{"x-extra", {"a", "b"}}});
  auto call = WithCancel(Context::Background());
  http::Request req{
      .method = "POST", .url = "http://remote/mcp", .body = "payload", .ctx = call.ctx};
  // Headers already set: Authorization is replaced by the bearer token, while the extra values are
  // appended after the X-Extra already there.
  req.headers.Set("Authorization", "Basic old");
  req.headers.Set("X-Extra", "first");
  ASSERT_TRUE(transport.Do(req));
  ASSERT_EQ(next->sent.size(), 1u);
  const http::Request& sent = next->sent.front();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.url, "http://remote/mcp");
  EXPECT_EQ(sent.body, "payload");
  // Cancelling after Do shows that the copy shares the caller's context rather than holding a
  // fresh one.
  call.cancel();
  EXPECT_TRUE(sent.ctx.Err()) << "the copy goes with the request's context";
  using Fields = std::vector<http::Headers::Field>;
  EXPECT_EQ(sent.headers.Fields(), (Fields{{"X-Extra", "first"},
                                           {"X-Extra", "a"},
                                           {"X-Extra", "b"},
                                           {"Authorization", "Bearer tok"}}));
  // After Do, the caller's body and headers are as they were before the send.
  EXPECT_EQ(req.body, "payload");
  EXPECT_EQ(req.headers.Fields(), (Fields{{"Authorization", "Basic old"}, {"X-Extra", "first"}}));
}

// The next doer sees the very memory of the caller's body, which is back in
// the caller's request afterwards: a tool's arguments of megabytes are not
// copied on their way out.
TEST(HeaderTransport, LendsTheBodyRatherThanCopyingIt) {
  // Records the address of the body bytes it was handed, to compare with the caller's buffer.
  struct BodyWatch : http::Doer {
    const char* seen = nullptr;
    Result<http::Response> Do(http::Request& req) override {
      seen = req.body ? req.body->data() : nullptr;
      return http::Response{.status = 202};
    }
  };
  auto next = std::make_shared<BodyWatch>();
  HeaderTransport transport(next, "tok", {{"x-extra", {"a"}}});
  // A 64 KiB body is far past any small-string buffer, so its bytes sit in a heap block whose
  // address identifies it.
  http::Request req{.method = "POST", .url = "http://remote/mcp", .body = std::string(65536, 'x')};
  const char* const body = req.body->data();
  ASSERT_TRUE(transport.Do(req));
  // Same address: the body was moved into the request passed on rather than copied, and moved back
  // afterwards.
  EXPECT_EQ(next->seen, body);
  ASSERT_TRUE(req.body);
  EXPECT_EQ(req.body->data(), body);
  EXPECT_EQ(*req.body, std::string(65536, 'x'));
}

// A request that the fake remote cannot read fails the test that sent it;
// the test program goes on.
TEST(RemoteMcpFake, ARequestItCannotReadFailsTheTest) {
  RemoteMcp remote({{Tool("a")}});
  // A plain client with no bridge, so the malformed requests reach the fake exactly as written.
  auto http = http::NewHTTPClient(std::chrono::seconds(30));
  http::Request init{
      .method = "POST", .url = remote.Endpoint(), .body = std::string(testing::kInitialize)};
  // The handshake supplies a session id, so the posts that follow carry a session the fake knows.
  auto opened = http->Do(init);
  ASSERT_TRUE(opened) << opened.error().Text();
  const auto session = opened->headers.Get("Mcp-Session-Id");
  ASSERT_TRUE(session);
  // Two unreadable requests: call params that are an array, and a list request with the cursor p9.
  for (const std::string params : {"[1]", R"({"cursor":"p9"})"}) {
    const std::string method = params == "[1]" ? "tools/call" : "tools/list";
    http::Request req{.method = "POST",
                      .url = remote.Endpoint(),
                      .body = R"({"jsonrpc":"2.0","id":1,"method":")" + method +
                              R"(","params":)" + params + "}"};
    req.headers.Set("Mcp-Session-Id", *session);
    // The fake answers 400 and records a non-fatal failure, possibly on its own thread; this macro
    // catches that failure there, so this test still passes.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
          auto resp = http->Do(req);
          ASSERT_TRUE(resp);
          EXPECT_EQ(resp->status, 400);
        },
        "the remote got a request it cannot read");
  }
}

}  // namespace
}  // namespace tavro::mcp
