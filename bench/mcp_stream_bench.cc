// The MCP bridge carrying a large tool result: a remote MCP server on
// loopback answers one tools/call with 8 MB of text, as an event stream
// (BM_EventStream/1) or as plain JSON (BM_EventStream/0), sent in 64 KiB
// pieces. Each iteration is a whole bridge run: handshake, tool list and the
// call. The goal is the event stream in well under a second, near the JSON.
#include <benchmark/benchmark.h>

#include <string>

#include "json/raw_json.h"
#include "pelk/bridge.h"
#include "pelk/jsonrpc.h"
#include "tests/support/counting_client.h"
#include "tests/support/fake_service.h"

namespace {

using tavro::testing::CountingClient;
using tavro::testing::RecordedRequest;
using tavro::testing::Reply;
namespace mcp = tavro::mcp;

constexpr std::size_t kResultBytes = 8u << 20;
constexpr std::size_t kPiece = 64u << 10;

const std::string& Result() {
  static const std::string result = [] {
    std::string text;
    for (int i = 0; text.size() < kResultBytes; ++i)
      text += "line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog\\n";
    return R"({"content":[{"type":"text","text":")" + text + R"("}]})";
  }();
  return result;
}

Reply Pieces(std::string type, const std::string& body) {
  Reply r{.status = 200, .headers = {{"Content-Type", std::move(type)}}};
  for (std::size_t i = 0; i < body.size(); i += kPiece) r.pieces.push_back(body.substr(i, kPiece));
  return r;
}

void BM_EventStream(benchmark::State& state) {
  const bool stream = state.range(0) != 0;
  tavro::testing::FakeService remote;
  remote.On("POST", "/mcp", [stream](const RecordedRequest& req) {
    mcp::Message m = mcp::ReadMessage(req.body);
    if (m.kind == mcp::Message::Kind::kNotification) return Reply{.status = 202};
    if (m.method == "initialize")
      return Reply::Json(200, mcp::ResultText(m.id, R"({"protocolVersion":"2025-06-18",)"
                                                    R"("capabilities":{"tools":{}},)"
                                                    R"("serverInfo":{"name":"r","version":"1"}})"));
    if (m.method == "tools/list")
      return Reply::Json(
          200, mcp::ResultText(m.id, R"({"tools":[{"name":"big","inputSchema":{"type":"object"}}]})"));
    const std::string answer = mcp::ResultText(m.id, Result());
    if (!stream) return Pieces("application/json", answer);
    return Pieces("text/event-stream", "event: message\ndata: " + answer + "\n\n");
  });
  const std::string input =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
      "\n"
      R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"big","arguments":{}}})"
      "\n";
  std::size_t out_bytes = 0;
  for (auto _ : state) {
    CountingClient client(2);
    CountingClient::Input in(client, input);
    CountingClient::Output out(client);
    auto st = mcp::Bridge(tavro::Context::Background(), in, out,
                          {.Endpoint = remote.URL() + "/mcp", .Name = "bench"});
    if (!st) return state.SkipWithError(st.error().Text().c_str());
    out_bytes = client.Bytes();
  }
  state.counters["out_MB"] = static_cast<double>(out_bytes) / (1 << 20);
}

BENCHMARK(BM_EventStream)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
