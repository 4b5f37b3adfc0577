#include "pelk/mcp_client.h"

#include <optional>
#include <utility>

#include "json/raw_json.h"
#include "pelk/jsonrpc.h"
#include "pelk/sse.h"

namespace tavro::mcp {

namespace {

// How long the notice that a call is no longer wanted may take.
constexpr std::chrono::seconds kNoticeWait{5};

// An error answer's body is quoted in the error when it is this short.
constexpr std::size_t kQuotedError = 512;

// Marks the 404 of a request whose session the server no longer knows.
struct SessionForgotten : ErrorDetail {};

// The text of the string member `key` of a JSON object, or nothing. The
// object is sliced, not parsed: a result may be megabytes of small tokens.
std::optional<std::string> StringMember(std::string_view object, std::string_view key) {
  auto members = json::PickMembers(object, {key});
  if (!members) return std::nullopt;
  return json::StringValue((*members)[0]);
}

// The result of the response to `id` in `m`; nothing when `m` is some
// other message.
std::optional<Result<std::string>> ResponseTo(Message& m, std::string_view id) {
  if (m.kind != Message::Kind::kResponse || m.id != id) return std::nullopt;
  if (m.failed)
    return Fail(MakeRpcError(m.error.code, std::move(m.error.message), std::move(m.error.data)));
  return Result<std::string>(std::move(m.result));
}

bool Cancelled(const Context& ctx) {
  auto err = ctx.Err();
  return err && err->Is(Canceled());
}

}  // namespace

Result<std::unique_ptr<ClientSession>> ClientSession::Connect(const Context& ctx,
                                                              std::string endpoint,
                                                              std::shared_ptr<http::Doer> http,
                                                              const Implementation& self,
                                                              std::size_t longest_answer) {
  std::unique_ptr<ClientSession> s(
      new ClientSession(std::move(endpoint), std::move(http), self, longest_answer));
  auto result = s->Handshake(ctx);
  // On failure, the destructor ends a session that the server opened.
  if (!result) return Fail(result.error());
  s->instructions_ = StringMember(*result, "instructions").value_or("");
  return s;
}

Result<std::string> ClientSession::Handshake(const Context& ctx) {
  const std::string params = R"({"protocolVersion":)" + json::Quote(kProtocolVersions.front()) +
                             R"(,"capabilities":{},"clientInfo":{"name":)" +
                             json::Quote(self_.name) + R"(,"version":)" +
                             json::Quote(self_.version) + "}}";
  const std::string id = std::to_string(next_id_++);
  std::string body = RequestText(id, "initialize", params);
  auto resp = Post(ctx, "initialize", body, Session{});
  if (!resp) return Fail(resp.error());
  Session fresh;
  if (auto sid = resp->headers.Get("Mcp-Session-Id")) fresh.id = *sid;
  auto result = ReadAnswer(ctx, *resp, "initialize", id, fresh);
  {
    std::lock_guard lock(mu_);
    session_ = fresh;
  }
  if (!result) return result;
  const std::string version = StringMember(*result, "protocolVersion").value_or("");
  if (!IsKnownProtocolVersion(version))
    return Fail("initialize: unsupported protocol version \"" + NamedInPart(version) + "\"");
  {
    std::lock_guard lock(mu_);
    session_.version = version;
  }
  if (auto st = Notify(ctx, "notifications/initialized", {}); !st) return Fail(st.error());
  return result;
}

Status ClientSession::Renew(const Context& ctx, const std::string& forgotten) {
  std::lock_guard renewing(renew_mu_);
  if (Current().id != forgotten) return {};
  if (auto result = Handshake(ctx); !result) return Fail(result.error());
  return {};
}

ClientSession::Session ClientSession::Current() const {
  std::lock_guard lock(mu_);
  return session_;
}

std::string ClientSession::ProtocolVersion() const { return Current().version; }
std::string ClientSession::SessionId() const { return Current().id; }

Result<http::Response> ClientSession::Post(const Context& ctx, std::string_view method,
                                           std::string& body, const Session& session) {
  http::Request req{.method = "POST", .url = endpoint_, .body = std::move(body), .ctx = ctx};
  req.headers.Set("Content-Type", "application/json");
  req.headers.Set("Accept", "application/json, text/event-stream");
  if (!session.id.empty()) req.headers.Set("Mcp-Session-Id", session.id);
  if (!session.version.empty()) req.headers.Set("MCP-Protocol-Version", session.version);
  auto resp = http_->Do(req);
  if (req.body) body = std::move(*req.body);
  if (!resp) return resp;
  if (resp->status >= 200 && resp->status <= 299) return resp;
  auto text = http::ReadStart(*resp->body);
  std::string message = std::string(method) + ": the server answered " + resp->status_text;
  if (text && !json::TrimJSON(*text).empty() && text->size() <= kQuotedError)
    message += ": " + std::string(json::TrimJSON(*text));
  if (resp->status == 404 && !session.id.empty())
    return Fail(Error(std::move(message), std::make_shared<SessionForgotten>()));
  return Fail(std::move(message));
}

Result<std::string> ClientSession::ReadAnswer(const Context& ctx, http::Response& resp,
                                              std::string_view method, std::string_view id,
                                              const Session& session) {
  http::BodyCloser closer(resp.body.get());
  if (http::HasMediaType(resp.headers, "text/event-stream")) {
    EventReader events(*resp.body, longest_answer_);
    while (true) {
      auto event = events.Next();
      if (!event) return Fail(Wrap(std::string(method), event.error()));
      if (!*event) break;
      // An event of no data primes a stream that may be resumed.
      if ((*event)->type != "message" || json::TrimJSON((*event)->data).empty()) continue;
      Message m = ReadMessage(std::move((*event)->data));
      if (auto answer = ResponseTo(m, id)) return std::move(*answer);
      if (m.kind == Message::Kind::kInvalid)
        return Fail(std::string(method) + ": an event of the server's answer " +
                    std::string(m.fault));
      if (m.kind == Message::Kind::kRequest) AnswerServer(ctx, m, session);
    }
    return Fail(std::string(method) + ": the event stream ended without an answer");
  }
  auto body = http::ReadAll(*resp.body, longest_answer_);
  if (!body) return Fail(Wrap(std::string(method), body.error()));
  Message m = ReadMessage(std::move(*body));
  if (auto answer = ResponseTo(m, id)) return std::move(*answer);
  if (m.kind == Message::Kind::kInvalid)
    return Fail(std::string(method) + ": the server's answer " + std::string(m.fault));
  return Fail(std::string(method) + ": the server's answer is not the response to the request");
}

// The server may ask things of the client in the middle of an answer: a
// ping gets its empty result, anything else "method not found", since this
// client offers the server nothing. What becomes of the reply is the
// server's affair.
void ClientSession::AnswerServer(const Context& ctx, const Message& request,
                                 const Session& session) {
  std::string reply =
      request.method == "ping"
          ? ResultText(request.id, "{}")
          : ErrorText(request.id, kMethodNotFound,
                      "Method not found: " + NamedInPart(request.method));
  if (auto resp = Post(ctx, "reply", reply, session); resp && resp->body)
    resp->body->Close();
}

Result<std::string> ClientSession::Call(const Context& ctx, std::string_view method,
                                        std::string params) {
  const std::string id = std::to_string(next_id_++);
  // The parameters are let go once in the request: a tool's arguments may
  // come to megabytes.
  std::string body = RequestText(id, method, std::exchange(params, {}));
  Session session = Current();
  auto resp = Post(ctx, method, body, session);
  if (!resp && resp.error().As<SessionForgotten>()) {
    // The server restarted or let the session expire: the protocol's answer
    // is a new session, and the request once more.
    if (auto st = Renew(ctx, session.id); !st) return Fail(st.error());
    session = Current();
    resp = Post(ctx, method, body, session);
  }
  Result<std::string> answer =
      resp ? ReadAnswer(ctx, *resp, method, id, session) : Result<std::string>(Fail(resp.error()));
  if (!answer && method == "tools/call" && Cancelled(ctx) && !closed_) {
    // Dropping the connection does not cancel a request in this transport.
    auto notice = WithTimeout(life_.ctx, kNoticeWait);
    (void)Notify(notice.ctx, "notifications/cancelled", R"({"requestId":)" + id + "}");
    notice.cancel();
  }
  return answer;
}

Status ClientSession::Notify(const Context& ctx, std::string_view method,
                             std::string_view params) {
  std::string body = NotificationText(method, params);
  auto resp = Post(ctx, method, body, Current());
  if (!resp) return Fail(resp.error());
  if (resp->body) resp->body->Close();
  return {};
}

Result<std::string> ClientSession::ListTools(const Context& ctx, std::string_view cursor,
                                             FunctionRef<Status(std::string_view tool)> each) {
  const std::string params = cursor.empty() ? "{}" : R"({"cursor":)" + json::Quote(cursor) + "}";
  auto result = Call(ctx, "tools/list", params);
  if (!result) return Fail(result.error());
  auto members = json::PickMembers(*result, {"tools", "nextCursor"});
  if (!members) return Fail("tools/list: the result is not an object");
  const auto& [tools, next_cursor] = *members;
  if (!tools.empty() && tools != "null") {
    Status took;  // the failure of `each`, returned as it is
    auto walked = json::ForEachElement(tools, [&](std::string_view tool) {
      took = each(tool);
      return took;
    });
    if (!took) return Fail(took.error());
    if (!walked) return Fail("tools/list: the tools are not a list");
  }
  return json::StringValue(next_cursor).value_or("");
}

Result<std::string> ClientSession::CallTool(const Context& ctx, std::string_view name,
                                            std::string_view arguments) {
  std::string params = R"({"name":)" + json::Quote(name);
  if (!arguments.empty()) params.append(R"(,"arguments":)").append(arguments);
  params += '}';
  return Call(ctx, "tools/call", std::move(params));
}

void ClientSession::Close() {
  if (closed_.exchange(true)) return;
  life_.cancel();
  const Session session = Current();
  if (session.id.empty()) return;
  http::Request req{.method = "DELETE", .url = endpoint_};
  req.headers.Set("Mcp-Session-Id", session.id);
  if (!session.version.empty()) req.headers.Set("MCP-Protocol-Version", session.version);
  // A server that does not let clients end sessions answers 405; the
  // session then simply expires there.
  auto timed = WithTimeout(Context::Background(), kCloseWait);
  req.ctx = timed.ctx;
  if (auto resp = http_->Do(req); resp && resp->body) resp->body->Close();
  timed.cancel();
}

}  // namespace tavro::mcp
