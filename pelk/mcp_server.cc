#include "pelk/mcp_server.h"

#include "json/json_reader.h"
#include "json/raw_json.h"
#include "pelk/call_pool.h"
#include "pelk/jsonrpc.h"

namespace tavro::mcp {

namespace {

using Kind = json::Node::Kind;

// A JSON Schema of an object, as MCP wants for tool inputs and outputs.
bool IsObjectSchema(json::Node schema) {
  if (schema.kind() != Kind::kObject) return false;
  auto type = json::FindMember(schema, "type");
  return type && type->kind() == Kind::kString && type->GetString() == "object";
}

std::string ErrorAnswer(std::string_view id, int code, std::string message) {
  RpcError e;
  e.code = code;
  e.message = std::move(message);
  return ErrorText(id, e);
}

}  // namespace

Server::Server(Implementation self, std::string instructions, Bounds bounds)
    : self_(std::move(self)), instructions_(std::move(instructions)), bounds_(bounds) {}

Status Server::AddTool(std::string_view descriptor, ToolHandler handler) {
  auto doc = json::Parse(descriptor);
  if (!doc) return Fail(Wrap("tool descriptor", doc.error()));
  const json::Node root = doc->root();
  if (root.kind() != Kind::kObject) return Fail("tool descriptor: not an object");
  auto name = json::FindMember(root, "name");
  if (!name || name->kind() != Kind::kString || name->GetString().empty())
    return Fail("tool descriptor: no name");
  const std::string tool_name(name->GetString());
  auto input = json::FindMember(root, "inputSchema");
  if (!input || !IsObjectSchema(*input))
    return Fail("tool \"" + tool_name + "\": input schema is not an object schema");
  if (auto output = json::FindMember(root, "outputSchema");
      output && !output->is_null() && !IsObjectSchema(*output))
    return Fail("tool \"" + tool_name + "\": output schema is not an object schema");

  if (!tools_.contains(tool_name)) order_.push_back(tool_name);
  tools_[tool_name] = Tool{json::CompactJSON(descriptor), std::move(handler)};
  return {};
}

std::string Server::Initialize(std::string_view params) const {
  std::string_view version = kProtocolVersions.front();
  if (auto doc = json::Parse(params.empty() ? "{}" : params);
      doc && doc->root().kind() == Kind::kObject) {
    auto asked = json::FindMember(doc->root(), "protocolVersion");
    if (asked && asked->kind() == Kind::kString && IsKnownProtocolVersion(asked->GetString()))
      version = asked->GetString();
  }
  std::string out = R"({"protocolVersion":)" + json::Quote(version) +
                    R"(,"capabilities":{"tools":{"listChanged":false}},"serverInfo":{"name":)" +
                    json::Quote(self_.name) + R"(,"version":)" + json::Quote(self_.version) + "}";
  if (!instructions_.empty()) out += R"(,"instructions":)" + json::Quote(instructions_);
  out += '}';
  return out;
}

std::string Server::ListTools() const {
  std::string out = R"({"tools":[)";
  for (const auto& name : order_) {
    if (out.back() != '[') out += ',';
    out += tools_.find(name)->second.descriptor;
  }
  out += "]}";
  return out;
}

Result<std::string> Server::CallTool(const Context& ctx, std::string_view params) const {
  auto doc = json::Parse(params.empty() ? "null" : params);
  if (!doc || doc->root().kind() != Kind::kObject)
    return Fail(MakeRpcError(kInvalidParams, "tools/call needs an object of parameters"));
  auto name = json::FindMember(doc->root(), "name");
  if (!name || name->kind() != Kind::kString)
    return Fail(MakeRpcError(kInvalidParams, "tools/call needs a tool name"));
  auto tool = tools_.find(name->GetString());
  if (tool == tools_.end())
    return Fail(
        MakeRpcError(kInvalidParams, "unknown tool \"" + std::string(name->GetString()) + "\""));
  std::string_view arguments;
  if (auto given = json::FindMember(doc->root(), "arguments"); given && !given->is_null()) {
    if (given->kind() != Kind::kObject)
      return Fail(MakeRpcError(kInvalidParams, "tool arguments must be an object"));
    auto members = json::ObjectMembers(params);
    if (members) arguments = json::MemberValue(*members, "arguments");
  }
  return tool->second.handler(ctx, tool->first, arguments);
}

std::string Server::CallAnswer(const Context& ctx, std::string_view id,
                               std::string_view params) const {
  auto result = CallTool(ctx, params);
  if (result) return ResultText(id, json::CompactJSON(*result));
  if (auto* rpc = result.error().As<RpcError>()) return ErrorText(id, *rpc);
  return ErrorAnswer(id, kInternalError, result.error().Text());
}

std::optional<std::string> Server::Answer(const Context& ctx, std::string_view text) {
  return Answer(ctx, ReadMessage(text));
}

std::optional<std::string> Server::Answer(const Context& ctx, const Message& m) {
  switch (m.kind) {
    case Message::Kind::kInvalid:
      return ErrorText(m.id, m.error);
    case Message::Kind::kNotification:
    case Message::Kind::kResponse:
      // notifications/initialized needs no action; a cancellation only
      // means something to Run, where calls can still be running.
      return std::nullopt;
    case Message::Kind::kRequest:
      break;
  }
  if (m.method == "initialize") return ResultText(m.id, Initialize(m.params));
  if (m.method == "ping") return ResultText(m.id, "{}");
  if (m.method == "tools/list") return ResultText(m.id, ListTools());
  if (m.method == "tools/call") return CallAnswer(ctx, m.id, m.params);
  return ErrorAnswer(m.id, kMethodNotFound, "Method not found: " + m.method);
}

Status Server::Run(const Context& ctx, io::Reader& in, io::Writer& out) {
  CallPool calls(ctx, out, kMaxCalls,
                 [this](const Context& call_ctx, std::string_view id, std::string_view params) {
                   return CallAnswer(call_ctx, id, params);
                 });
  Status ended;
  std::string line;
  while (true) {
    if (auto err = ctx.Err()) {
      ended = Fail(*err);
      break;
    }
    if (ended = calls.Written(); !ended) break;
    const io::Reader::LineRead read = in.ReadLine(line, bounds_.longest_line);
    if (read == io::Reader::LineRead::kEnd) {
      if (in.Failed()) ended = Fail("mcp: reading the client's messages failed");
      break;
    }
    if (read == io::Reader::LineRead::kTooLong) {
      calls.Send(ErrorAnswer({}, kParseError,
                             "Parse error: a message longer than " +
                                 http::SizeText(bounds_.longest_line)));
      continue;
    }
    if (json::TrimJSON(line).empty()) continue;
    // Calls and cancellations are told apart here; the rest is answered by
    // Answer.
    Message m = ReadMessage(line);
    if (m.kind == Message::Kind::kRequest && m.method == "tools/call") {
      calls.Start(std::move(m.id), std::move(m.params));
    } else if (m.kind == Message::Kind::kNotification && m.method == "notifications/cancelled") {
      if (auto params = json::ObjectMembers(m.params))
        calls.Cancel(json::MemberValue(*params, "requestId"));
    } else if (auto answer = Answer(ctx, m)) {
      calls.Send(*answer);
    }
  }
  // A client may close its input right after its last request and still
  // want the answer (a pipe does just that): the calls already read get a
  // short grace before those still running are cut short.
  if (ended) {
    calls.Settle(bounds_.end_grace);
    if (auto err = ctx.Err()) ended = Fail(*err);
  }
  calls.Stop(on_end_);
  if (!ended) return ended;
  return calls.Written();
}

}  // namespace tavro::mcp
