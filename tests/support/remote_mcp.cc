/*
 * Plays the remote side of an MCP bridge over HTTP. RemoteMcp registers POST and DELETE handlers
 * on a fake service and hands out a new session id on each initialize, which every later POST must
 * carry. It pages tools/list from the tables it was given and answers tools/call in ways chosen by
 * the tool's name. The session, the counters and whether Open was called sit under mu_ for the
 * handlers. The destructor calls Open, which lets a waiting "slow" call go. InProcessRemote
 * answers the same protocol as a doer without a network. BridgeRun drives the bridge through a
 * pipe, and CallLine, Ping and Handshake write the lines that tests send it.
 */
#include "tests/support/remote_mcp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <utility>

#include "base/text_io.h"
#include "json/raw_json.h"
#include "pelk/jsonrpc.h"

namespace tavro::testing {

namespace {

using mcp::Message;

Reply EventStream(const std::string& stream, std::size_t piece) {
  Reply r{.status = 200, .headers = {{"Content-Type", "text/event-stream"}}};
  // The stream is cut into pieces of `piece` bytes, the last one shorter, so events arrive split
  // at any point. 40 bytes in pieces of 17 go out as 17, 17 and 6.
  for (std::size_t i = 0; i < stream.size(); i += piece) r.pieces.push_back(stream.substr(i, piece));
  return r;
}

// The answer to a request that the bridge should never have sent: the test
// fails, and the test program goes on with the next.
Reply Malformed(std::string_view params) {
  ADD_FAILURE() << "the remote got a request it cannot read, with the parameters " << params;
  return Reply::Json(400, R"({"error":"malformed request"})");
}

}  // namespace

std::string McpTool(const std::string& name) {
  return R"({"name":")" + name +
         R"(","title":"T","inputSchema":{"type":"object"},"annotations":{"readOnlyHint":true}})";
}

const std::string& RemoteMcp::BigText() {
  // The text is built once, on first use, from numbered lines that each hold quotes and a
  // backslash, until it reaches 8 MiB.
  static const std::string text = [] {
    std::string t;
    for (int i = 0; t.size() < (std::size_t{8} << 20); ++i)
      t += "line " + std::to_string(i) + ": \"quoted\" \\ and more\n";
    return t;
  }();
  return text;
}

RemoteMcp::RemoteMcp(std::vector<std::vector<std::string>> pages, std::string path)
    : pages_(std::move(pages)), path_(std::move(path)) {
  service.On("POST", path_, [this](const RecordedRequest& req) { return Post(req); });
  service.On("DELETE", path_, [this](const RecordedRequest&) {
    // With stall_delete set, the DELETE gets no answer within any test's time.
    return stall_delete ? Reply{.delay = std::chrono::hours(1)} : Reply{.status = 204};
  });
}

// This lets any "slow" call still waiting go before the service and the state its handlers use are
// destroyed.
RemoteMcp::~RemoteMcp() { Open(); }

std::vector<RecordedRequest> RemoteMcp::Posts(std::string_view method) const {
  std::vector<RecordedRequest> out;
  for (const auto& r : service.Requests()) {
    if (r.method != "POST") continue;
    const Message m = mcp::ReadMessage(r.body);
    // An empty method selects the client's responses to the remote's own requests. Any other
    // method selects requests and notifications with that method.
    if (method.empty() ? m.kind == Message::Kind::kResponse : m.method == method) out.push_back(r);
  }
  return out;
}

std::size_t RemoteMcp::Deletes() const {
  std::size_t n = 0;
  for (const auto& r : service.Requests()) n += r.method == "DELETE";
  return n;
}

void RemoteMcp::Forget() {
  std::lock_guard lock(mu_);
  // An empty session matches no id the bridge sends, so its next POST gets 404, as for an expired
  // session.
  session_.clear();
}

void RemoteMcp::Open() {
  {
    std::lock_guard lock(mu_);
    open_ = true;
  }
  opened_.notify_all();
}

Reply RemoteMcp::Post(const RecordedRequest& req) {
  Message m = mcp::ReadMessage(req.body);
  if (m.method == "initialize") {
    Reply r = Reply::Json(
        200, mcp::ResultText(m.id, R"({"protocolVersion":"2025-03-26","capabilities":{"tools":{}},)"
                                   R"("serverInfo":{"name":"remote","version":"9"},"instructions":"be kind"})"));
    std::lock_guard lock(mu_);
    // Each initialize starts a new session, sess-1, sess-2 and so on, and the old id stops
    // working.
    session_ = "sess-" + std::to_string(++sessions_);
    r.headers.emplace_back("Mcp-Session-Id", session_);
    return r;
  }
  const auto sent = req.Header("Mcp-Session-Id");
  // A POST without the header gets 400, and one with a stale or forgotten id gets 404.
  if (!sent) return Reply::Json(400, R"({"error":"no session"})");
  {
    std::lock_guard lock(mu_);
    if (*sent != session_) return Reply::Json(404, R"({"error":"no such session"})");
  }
  // Notifications and the client's responses get only a 202 with no body.
  if (m.kind == Message::Kind::kNotification || m.kind == Message::Kind::kResponse)
    return Reply{.status = 202};
  if (m.method == "tools/list") {
    if (refuse_list) return Reply::Json(401, R"({"error":"token expired"})");
    // A cursor is read as "p" and one digit, so "p2" gives page 2. No cursor, and the "again" and
    // "c…" cursors of the other paging modes, give page 0.
    const std::size_t cursor = m.params.find("\"p");
    const std::size_t page =
        cursor == std::string::npos || cursor + 2 >= m.params.size() ? 0 : m.params[cursor + 2] - '0';
    // A page past the tables means the bridge sent a cursor that this remote never gave.
    if (page >= pages_.size()) return Malformed(m.params);
    std::string tools = "[";
    for (const auto& t : pages_[page]) tools += (tools.size() > 1 ? "," : "") + t;
    tools += "]";
    std::string result = R"({"tools":)" + tools;
    // kRepeat gives back the same cursor every time and kEndless a new one each time, and both
    // serve page 0 again. Otherwise a cursor is given only while a later page exists.
    if (paging == Paging::kRepeat) {
      result += R"(,"nextCursor":"again")";
    } else if (paging == Paging::kEndless) {
      std::lock_guard lock(mu_);
      result += R"(,"nextCursor":"c)" + std::to_string(++lists_) + "\"";
    } else if (page + 1 < pages_.size()) {
      result += R"(,"nextCursor":"p)" + std::to_string(page + 1) + "\"";
    }
    return Reply::Json(200, mcp::ResultText(m.id, result + "}"));
  }
  return Call(req, m.id, m.params);
}

// The tools: "fail" answers with an error, "gone" breaks off its answer,
// "sse" answers in an event stream after a notification, "slow" waits for
// Open, "late" answers after half a second, "stall" starts an event stream
// and sends nothing more, "asks" asks the client a ping and a question it
// cannot answer before it answers, "big" answers with BigText in an event
// stream, and "endless" sends 2 MB of data lines in an event that never
// ends. Any other tool answers with its arguments as text.
Reply RemoteMcp::Call(const RecordedRequest&, std::string_view id, std::string_view params) {
  // The members come back as raw JSON, so a name keeps its quotes: the tool fail arrives as
  // "\"fail\"".
  auto members = json::PickMembers(params, {"name", "arguments"});
  if (!members) return Malformed(params);
  const std::string name((*members)[0]);
  const std::string args((*members)[1]);
  // The echoed text is the arguments' JSON, quoted once more as a string.
  const std::string echo =
      R"({"content":[{"type":"text","text":)" + json::Quote(args) + "}]}";
  // This is a JSON-RPC error inside a 200 answer, not an HTTP failure.
  if (name == "\"fail\"")
    return Reply::Json(200, R"({"jsonrpc":"2.0","id":)" + std::string(id) +
                                R"(,"error":{"code":-32000,"message":"no such item"}})");
  if (name == "\"gone\"") {
    Reply r = Reply::Json(200, mcp::ResultText(id, echo));
    r.close_mid_body = true;
    return r;
  }
  if (name == "\"sse\"") {
    // A notification first, the answer spread over pieces, pretty-printed.
    return EventStream(
        ": keep-alive\n\nevent: message\ndata: "
        "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/progress\"}\n\n"
        "id: 1\r\ndata: {\"jsonrpc\":\"2.0\",\"id\":" +
            std::string(id) + ",\r\ndata:  \"result\": " + echo + "}\r\n\r\n",
        17);
  }
  if (name == "\"slow\"") {
    std::unique_lock lock(mu_);
    // The wait lasts at most LinePipe::kPatience, so a test that never calls Open still ends.
    // Either way the echo follows.
    opened_.wait_for(lock, LinePipe::kPatience, [this] { return open_; });
    return Reply::Json(200, mcp::ResultText(id, echo));
  }
  if (name == "\"late\"") {
    Reply r = Reply::Json(200, mcp::ResultText(id, echo));
    r.delay = std::chrono::milliseconds(500);
    return r;
  }
  if (name == "\"stall\"")
    return Reply{.status = 200, .headers = {{"Content-Type", "text/event-stream"}}, .stall = true};
  if (name == "\"asks\"")
    return EventStream(
        "data: {\"jsonrpc\":\"2.0\",\"id\":\"srv-1\",\"method\":\"ping\"}\n\n"
        "data: {\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"roots/list\",\"params\":{}}\n\n"
        "data: " +
            mcp::ResultText(id, echo) + "\n\n",
        64);
  if (name == "\"endless\"") {
    // Data lines of 1007 bytes each are added until the stream passes 2 MiB, with no blank line,
    // so the event never completes.
    std::string stream = "event: message\n";
    while (stream.size() < (std::size_t{2} << 20)) stream += "data: " + std::string(1000, 'x') + "\n";
    return EventStream(stream, std::size_t{64} << 10);
  }
  if (name == "\"big\"") {
    const std::string result =
        R"({"content":[{"type":"text","text":)" + json::Quote(BigText()) + "}]}";
    return EventStream("event: message\ndata: " + mcp::ResultText(id, result) + "\n\n",
                       std::size_t{64} << 10);
  }
  return Reply::Json(200, mcp::ResultText(id, echo));
}

// tools/call goes to answer_. initialize and tools/list each get one fixed result, and anything
// that is not a request gets 202. Any other request gets 200 with an empty body.
Result<http::Response> InProcessRemote::Do(http::Request& req) {
  const Message m = mcp::ReadMessage(req.body.value_or(""));
  if (m.kind == Message::Kind::kRequest && m.method == "tools/call") return answer_(m);
  http::Response r{.status = 200, .status_text = "200 OK"};
  std::string result;
  if (m.kind != Message::Kind::kRequest) {
    r.status = 202;
  } else if (m.method == "initialize") {
    result = R"({"protocolVersion":"2025-06-18","capabilities":{"tools":{}},)"
             R"("serverInfo":{"name":"in-process","version":"1"}})";
  } else if (m.method == "tools/list") {
    result = R"({"tools":[)" + McpTool(tool_) + "]}";
  }
  r.headers.Set("Content-Type", "application/json");
  r.body = std::make_unique<http::StringBody>(result.empty() ? "" : mcp::ResultText(m.id, result));
  return r;
}

BridgeRun::BridgeRun(mcp::BridgeOptions opts, mcp::Bounds bounds)
    : PipedRun([opts = std::move(opts), bounds](io::Reader& in, io::Writer& out) {
        return mcp::Bridge(Context::Background(), in, out, opts, bounds);
      }) {}

// Reads up to n lines and keys each by its id, so answers that come out of order can be looked up
// by id. A missing line stops the loop early, and for two lines with the same id only the last is
// kept.
std::map<std::string, std::string> BridgeRun::Answers(std::size_t n) {
  std::map<std::string, std::string> out;
  for (std::size_t i = 0; i < n; ++i) {
    auto line = Next();
    if (!line) break;
    out[mcp::ReadMessage(*line).id] = *line;
  }
  return out;
}

std::string CallLine(std::string_view id, std::string_view tool) {
  // The arguments repeat the id as n, so the echoed text shows which call an answer belongs to.
  return R"({"jsonrpc":"2.0","id":)" + std::string(id) +
         R"(,"method":"tools/call","params":{"name":")" + std::string(tool) +
         R"(","arguments":{"n":)" + std::string(id) + "}}}";
}

std::string Ping(std::string_view id) {
  return R"({"jsonrpc":"2.0","id":)" + std::string(id) + R"(,"method":"ping"})";
}

void Handshake(BridgeRun& bridge) {
  ASSERT_TRUE(bridge.Send(kInitialize));
  auto answer = bridge.Next();
  ASSERT_TRUE(answer);
  // The answer must carry id 0 and a result, and any other start is shown in the failure message.
  ASSERT_TRUE(answer->starts_with(R"({"jsonrpc":"2.0","id":0,"result":)")) << *answer;
}

}  // namespace tavro::testing
