#include "pelk/mcp_server.h"

#include <optional>
#include <string>
#include <utility>

#include "http/http.h"
#include "json/json_check.h"
#include "json/json_writer.h"
#include "json/raw_json.h"
#include "pelk/call_pool.h"
#include "pelk/jsonrpc.h"

namespace tavro::mcp {

namespace {

// A JSON Schema of an object, as MCP wants for tool inputs and outputs.
bool IsObjectSchema(std::string_view schema) {
  auto members = json::PickMembers(schema, {"type"});
  return members && json::StringValue((*members)[0]) == "object";
}

// The protocol version that the client's initialize asks for, when it is
// one spoken here; else the newest.
std::string AskedVersion(std::string_view params) {
  auto members = json::PickMembers(params, {"protocolVersion"});
  auto asked = members ? json::StringValue((*members)[0]) : std::nullopt;
  if (asked && IsKnownProtocolVersion(*asked)) return std::move(*asked);
  return std::string(kProtocolVersions.front());
}

}  // namespace

Server::Server(Implementation self, std::string instructions, Bounds bounds)
    : self_(std::move(self)), instructions_(std::move(instructions)), bounds_(bounds) {}

// What comes from the peers is checked and sliced rather than parsed, here
// and below: a descriptor or a call's parameters may be megabytes of small
// tokens, whose parsed form would take ten times as much.
Status Server::AddTool(std::string_view descriptor, ToolHandler handler) {
  if (!json::IsJSON(descriptor)) return Fail("tool descriptor: not JSON");
  auto members = json::PickMembers(descriptor, {"name", "inputSchema", "outputSchema"});
  if (!members) return Fail("tool descriptor: not an object");
  const auto& [name_value, input, output] = *members;
  const auto name = json::StringValue(name_value);
  if (!name || name->empty()) return Fail("tool descriptor: no name");
  if (!IsObjectSchema(input))
    return Fail("tool \"" + *name + "\": input schema is not an object schema");
  if (!output.empty() && output != "null" && !IsObjectSchema(output))
    return Fail("tool \"" + *name + "\": output schema is not an object schema");

  if (!tools_.contains(*name)) order_.push_back(*name);
  tools_[*name] = Tool{json::CompactJSON(descriptor), std::move(handler)};
  return {};
}

std::string Server::Initialize(std::string_view params, std::size_t room) const {
  // The instructions may be megabytes: the result is made in a block with
  // room for them and for the line around it.
  std::string out;
  out.reserve(instructions_.size() + self_.name.size() + self_.version.size() + 192 + room);
  out += R"({"protocolVersion":)" + json::Quote(AskedVersion(params)) +
         R"(,"capabilities":{"tools":{"listChanged":false}},"serverInfo":{"name":)" +
         json::Quote(self_.name) + R"(,"version":)" + json::Quote(self_.version) + "}";
  if (!instructions_.empty()) {
    out += R"(,"instructions":)";
    json::AppendQuotedMinimally(out, instructions_);
  }
  out += '}';
  return out;
}

std::string Server::ListTools(std::size_t room) const {
  // Made in one block, of its size and the room for the line around it: the
  // list may hold megabytes of tools.
  std::size_t size = room + 12 + order_.size();
  for (const auto& [name, tool] : tools_) size += tool.descriptor.size();
  std::string out;
  out.reserve(size);
  out += R"({"tools":[)";
  for (const auto& name : order_) {
    if (out.back() != '[') out += ',';
    out += tools_.find(name)->second.descriptor;
  }
  out += "]}";
  return out;
}

Result<std::string> Server::CallTool(const Context& ctx, std::string_view params) const {
  // The two members are found where they lie, with no table of the
  // others to hold while the tool runs.
  auto members = json::PickMembers(params, {"name", "arguments"});
  if (!members)
    return Fail(MakeRpcError(kInvalidParams, "tools/call needs an object of parameters"));
  auto [name_value, arguments] = *members;
  const auto name = json::StringValue(name_value);
  if (!name) return Fail(MakeRpcError(kInvalidParams, "tools/call needs a tool name"));
  auto tool = tools_.find(*name);
  if (tool == tools_.end())
    return Fail(MakeRpcError(kInvalidParams, "unknown tool \"" + NamedInPart(*name) + "\""));
  if (arguments == "null") arguments = {};
  if (!arguments.empty() && arguments.front() != '{')
    return Fail(MakeRpcError(kInvalidParams, "tool arguments must be an object"));
  return tool->second.handler(ctx, tool->first, arguments);
}

std::string Server::CallAnswer(const Context& ctx, std::string_view id,
                               std::string_view params) const {
  auto result = CallTool(ctx, params);
  if (result) {
    // A result of megabytes is compacted and made a line in its own memory.
    json::CompactJSONInPlace(*result);
    return ResultTextAround(id, std::move(*result));
  }
  if (auto* rpc = result.error().As<RpcError>()) return ErrorText(id, *rpc);
  return ErrorText(id, kInternalError, result.error().Text());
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
  if (m.method == "initialize")
    return ResultTextAround(m.id, Initialize(m.params, m.id.size() + 64));
  if (m.method == "ping") return ResultText(m.id, "{}");
  if (m.method == "tools/list") return ResultTextAround(m.id, ListTools(m.id.size() + 64));
  if (m.method == "tools/call") return CallAnswer(ctx, m.id, m.params);
  return ErrorText(m.id, kMethodNotFound, "Method not found: " + NamedInPart(m.method));
}

Status Server::Run(const Context& ctx, io::Reader& in, io::Writer& out) {
  const CallPool::Limits limits{
      .running = kMaxCalls, .waiting = bounds_.waiting_calls, .bytes = bounds_.call_bytes};
  CallPool calls(ctx, out, limits,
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
      calls.Send(ErrorText({}, kParseError,
                           "Parse error: a message longer than " +
                               http::SizeText(bounds_.longest_line)));
      continue;
    }
    if (json::TrimJSON(line).empty()) continue;
    // Calls and cancellations are told apart here; the rest is answered by
    // Answer. A call's parameters keep the line's memory.
    Message m = ReadMessage(std::move(line));
    if (m.kind == Message::Kind::kRequest && m.method == "tools/call") {
      calls.Start(std::move(m.id), std::move(m.params));
    } else if (m.kind == Message::Kind::kNotification && m.method == "notifications/cancelled") {
      if (auto params = json::PickMembers(m.params, {"requestId"})) calls.Cancel((*params)[0]);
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
