#include "pelk/mcp_client.h"

#include <optional>

#include "api/json_reader.h"
#include "pelk/jsonrpc.h"
#include "api/raw_json.h"
#include "pelk/sse.h"

namespace tavro::mcp {

namespace {

using Kind = json::Node::Kind;

// The text of the string member `key` of a JSON object, or nothing.
std::optional<std::string> StringMember(std::string_view object, std::string_view key) {
  auto doc = json::Parse(object);
  if (!doc || doc->root().kind() != Kind::kObject) return std::nullopt;
  auto member = json::FindMember(doc->root(), key);
  if (!member || member->kind() != Kind::kString) return std::nullopt;
  return std::string(member->GetString());
}

// The result of the response to `id` in `text`; nothing when `text` is
// some other message.
std::optional<Result<std::string>> ResponseTo(std::string_view text, std::string_view id) {
  Message m = ReadMessage(text);
  if (m.kind != Message::Kind::kResponse || m.id != id) return std::nullopt;
  if (m.failed) return Fail(MakeRpcError(m.error.code, m.error.message, m.error.data));
  return Result<std::string>(std::move(m.result));
}

bool IsEventStream(const http::Response& resp) {
  auto type = resp.headers.Get("Content-Type");
  return type && type->starts_with("text/event-stream");
}

Result<std::string> ReadAnswer(http::Response& resp, std::string_view method, std::string_view id) {
  if (IsEventStream(resp)) {
    EventReader events(*resp.body);
    while (true) {
      auto event = events.Next();
      if (!event) return Fail(Wrap(std::string(method), event.error()));
      if (!*event) break;
      if ((*event)->type != "message") continue;
      if (auto answer = ResponseTo((*event)->data, id)) {
        resp.body->Close();
        return std::move(*answer);
      }
    }
    return Fail(std::string(method) + ": the event stream ended without an answer");
  }
  auto body = http::ReadAll(*resp.body);
  if (!body) return Fail(Wrap(std::string(method), body.error()));
  if (auto answer = ResponseTo(*body, id)) return std::move(*answer);
  return Fail(std::string(method) + ": the server's answer is not the response to the request");
}

}  // namespace

Result<std::unique_ptr<ClientSession>> ClientSession::Connect(const Context& ctx,
                                                              std::string endpoint,
                                                              std::shared_ptr<http::Doer> http,
                                                              const Implementation& self) {
  std::unique_ptr<ClientSession> s(new ClientSession(std::move(endpoint), std::move(http)));
  std::string params = R"({"protocolVersion":)" + json::Quote(kProtocolVersions.front()) +
                       R"(,"capabilities":{},"clientInfo":{"name":)" + json::Quote(self.name) +
                       R"(,"version":)" + json::Quote(self.version) + "}}";
  auto result = s->Call(ctx, "initialize", params);
  if (!result) {
    s->closed_ = true;  // the server has no session to end
    return Fail(result.error());
  }
  const std::string version = StringMember(*result, "protocolVersion").value_or("");
  if (!IsKnownProtocolVersion(version)) {
    s->Close();
    return Fail("initialize: unsupported protocol version \"" + version + "\"");
  }
  s->version_ = version;
  s->instructions_ = StringMember(*result, "instructions").value_or("");
  if (auto st = s->Notify(ctx, "notifications/initialized"); !st) {
    s->Close();
    return Fail(st.error());
  }
  return s;
}

Result<http::Response> ClientSession::Send(const Context& ctx, std::string_view method,
                                           std::string body) {
  http::Request req{.method = "POST", .url = endpoint_, .body = std::move(body), .ctx = ctx};
  req.headers.Set("Content-Type", "application/json");
  req.headers.Set("Accept", "application/json, text/event-stream");
  if (!session_id_.empty()) req.headers.Set("Mcp-Session-Id", session_id_);
  if (!version_.empty()) req.headers.Set("MCP-Protocol-Version", version_);
  auto resp = http_->Do(req);
  if (!resp) return resp;
  if (resp->status < 200 || resp->status > 299) {
    auto text = http::ReadAll(*resp->body);
    std::string message = std::string(method) + ": the server answered " + resp->status_text;
    if (text && !json::TrimJSON(*text).empty() && text->size() <= 512)
      message += ": " + std::string(json::TrimJSON(*text));
    return Fail(message);
  }
  return resp;
}

Result<std::string> ClientSession::Call(const Context& ctx, std::string_view method,
                                        std::string_view params) {
  const std::string id = std::to_string(next_id_++);
  auto resp = Send(ctx, method, RequestText(id, method, params));
  if (!resp) return Fail(resp.error());
  if (method == "initialize") {
    if (auto sid = resp->headers.Get("Mcp-Session-Id")) session_id_ = *sid;
  }
  return ReadAnswer(*resp, method, id);
}

Status ClientSession::Notify(const Context& ctx, std::string_view method) {
  auto resp = Send(ctx, method, NotificationText(method, {}));
  if (!resp) return Fail(resp.error());
  resp->body->Close();
  return {};
}

Result<ToolPage> ClientSession::ListTools(const Context& ctx, std::string_view cursor) {
  const std::string params = cursor.empty() ? "{}" : R"({"cursor":)" + json::Quote(cursor) + "}";
  auto result = Call(ctx, "tools/list", params);
  if (!result) return Fail(result.error());
  auto members = json::ObjectMembers(*result);
  if (!members) return Fail("tools/list: the result is not an object");
  ToolPage page;
  const std::string_view tools = json::MemberValue(*members, "tools");
  if (!tools.empty() && tools != "null") {
    auto elements = json::ArrayElements(tools);
    if (!elements) return Fail("tools/list: the tools are not a list");
    for (auto e : *elements) page.tools.emplace_back(e);
  }
  page.next_cursor = StringMember(*result, "nextCursor").value_or("");
  return page;
}

Result<std::string> ClientSession::CallTool(const Context& ctx, std::string_view name,
                                            std::string_view arguments) {
  std::string params = R"({"name":)" + json::Quote(name);
  if (!arguments.empty()) params += R"(,"arguments":)" + std::string(arguments);
  params += '}';
  return Call(ctx, "tools/call", params);
}

void ClientSession::Close() {
  if (closed_.exchange(true) || session_id_.empty()) return;
  http::Request req{.method = "DELETE", .url = endpoint_};
  req.headers.Set("Mcp-Session-Id", session_id_);
  if (!version_.empty()) req.headers.Set("MCP-Protocol-Version", version_);
  // A server that does not let clients end sessions answers 405; the
  // session then simply expires there.
  auto timed = WithTimeout(Context::Background(), std::chrono::seconds(5));
  req.ctx = timed.ctx;
  if (auto resp = http_->Do(req); resp && resp->body) resp->body->Close();
  timed.cancel();
}

}  // namespace tavro::mcp
