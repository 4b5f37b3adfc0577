#include "pelk/jsonrpc.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "json/document.h"
#include "json/json_check.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "json/raw_json.h"
#include "pelk/request_id.h"

namespace tavro::mcp {

namespace {

using Kind = json::Node::Kind;

constexpr std::string_view kNotRpc = "is not a JSON-RPC message";

Message Invalid(int code, std::string message, std::string id = {},
                std::string_view fault = kNotRpc) {
  Message m;
  m.kind = Message::Kind::kInvalid;
  m.id = std::move(id);
  m.error.code = code;
  m.error.message = std::move(message);
  m.fault = fault;
  return m;
}

// What keeps a text from being JSON as peers exchange it.
std::string_view FaultText(json::JSONFault fault) {
  static_assert(json::kMaxDepth == 1000, "the text below names the depth");
  switch (fault) {
    case json::JSONFault::kByteOrderMark: return "starts with a byte order mark";
    case json::JSONFault::kTooDeep: return "nests 1000 levels deep or more";
    case json::JSONFault::kNotUTF8: return "is not UTF-8";
    default: return "is not JSON";
  }
}

// A text that is not JSON as peers exchange it, answered with a parse error
// that says why when there is more to say than that.
Message Unreadable(json::JSONFault fault) {
  const std::string_view why = FaultText(fault);
  if (fault == json::JSONFault::kNotJSON) return Invalid(kParseError, "Parse error", {}, why);
  return Invalid(kParseError, "Parse error: the message " + std::string(why), {}, why);
}

// An error's code as sent: a JSON integer of 32 bits; nothing for any other
// value, which an RpcError would carry changed.
std::optional<int> ErrorCode(std::string_view text) {
  auto code = json::ParseScalar(text);
  if (!code || code->root().kind() != Kind::kInt64) return std::nullopt;
  const std::int64_t value = code->root().GetInt64();
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(value);
}

// The content of an error answer, or what keeps it from passing on as it
// was sent. JSON-RPC has an error be an object of an integer code and a
// text message: any other would reach the client changed, as an empty error
// of no code of the remote's.
std::optional<std::string_view> ReadError(std::string_view raw, Message& m) {
  auto members = json::PickMembers(raw, {"code", "message", "data"});
  if (!members) return "has an error that is not an object";
  const auto& [code, message, data] = *members;
  if (code.empty()) return "has an error without a code";
  const auto read = ErrorCode(code);
  if (!read) return "has an error code that is not a 32-bit integer";
  auto text = json::StringValue(message);
  if (!text) return "has an error message that is not text";
  m.failed = true;
  m.error.code = *read;
  m.error.message = std::move(*text);
  m.error.data = std::string(data);
  return std::nullopt;
}

}  // namespace

bool IsKnownProtocolVersion(std::string_view version) {
  for (auto v : kProtocolVersions)
    if (v == version) return true;
  return false;
}

Error MakeRpcError(int code, std::string message, std::string data) {
  auto detail = std::make_shared<RpcError>();
  detail->code = code;
  detail->message = message;
  detail->data = std::move(data);
  return Error(std::move(message), std::move(detail));
}

std::string NamedInPart(std::string_view name) {
  constexpr std::size_t kShown = 256;
  if (name.size() <= kShown) return std::string(name);
  std::size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut)) + "…";
}

namespace {

// The message of `text` but for its params or result: `payload` is set to
// their text, for the caller to keep as suits it. The text is checked
// whole, but only its small members are parsed: params and a result may be
// megabytes of small tokens, whose parsed form would take ten times as much.
Message ReadUnparsed(std::string_view text, std::string_view& payload) {
  if (const auto fault = json::CheckJSONText(text); fault != json::JSONFault::kNone)
    return Unreadable(fault);
  // Only the members a message needs are looked for: one of a million tiny
  // members costs no table of them.
  auto members =
      json::PickMembers(text, {"id", "jsonrpc", "method", "params", "error", "result"});
  if (!members) return Invalid(kInvalidRequest, "Invalid Request");
  const auto& [id_value, jsonrpc, method, params, error, result] = *members;
  const bool has_id = !id_value.empty();
  // The id is copied once, and only when it is one: it may be as long as
  // the line.
  std::string id = has_id && IsId(id_value) ? std::string(id_value) : std::string();
  if (json::StringValue(jsonrpc) != "2.0")
    return Invalid(kInvalidRequest, "Invalid Request", std::move(id));

  Message m;
  if (!method.empty()) {
    auto name = json::StringValue(method);
    if (!name || (has_id && id.empty()))
      return Invalid(kInvalidRequest, "Invalid Request", std::move(id));
    m.id = std::move(id);
    m.kind = has_id ? Message::Kind::kRequest : Message::Kind::kNotification;
    m.method = std::move(*name);
    if (params.empty() || params == "null") return m;
    if (params.front() != '{' && params.front() != '[')
      return Invalid(kInvalidRequest, "Invalid Request", std::move(m.id));
    payload = params;
    return m;
  }
  if (!has_id) return Invalid(kInvalidRequest, "Invalid Request");
  m.id = std::move(id);
  m.kind = Message::Kind::kResponse;
  if (!error.empty()) {
    if (const auto fault = ReadError(error, m))
      return Invalid(kInvalidRequest, "Invalid Request", std::move(m.id), *fault);
  } else if (!result.empty()) {
    payload = result;
  } else {
    return Invalid(kInvalidRequest, "Invalid Request", std::move(m.id));
  }
  return m;
}

// The most that a message taken over may hold besides its payload for the
// payload to keep the message's memory: room for the version, an id, a
// method and their punctuation.
constexpr std::size_t kEnvelope = 4096;

// Where a message keeps its payload: a request's or notification's params,
// a response's result.
std::string& PayloadOf(Message& m) {
  return m.kind == Message::Kind::kResponse ? m.result : m.params;
}

}  // namespace

Message ReadMessage(std::string_view text) {
  std::string_view payload;
  Message m = ReadUnparsed(text, payload);
  if (!payload.empty()) PayloadOf(m) = std::string(payload);
  return m;
}

Message ReadMessage(std::string&& text) {
  std::string_view payload;
  Message m = ReadUnparsed(text, payload);
  if (payload.empty()) return m;
  // A payload with more than an envelope around it (a long id, members of
  // no use) is copied: cut out in place, it would hold all of the text while
  // it counts only its own size.
  if (text.size() - payload.size() > kEnvelope) {
    PayloadOf(m) = std::string(payload);
    return m;
  }
  // The payload is cut out of the text where it lies: for a tool result of
  // megabytes, a move of its bytes within the string instead of a copy.
  const std::size_t at = payload.data() - text.data(), size = payload.size();
  text.resize(at + size);
  text.erase(0, at);
  PayloadOf(m) = std::move(text);
  return m;
}

namespace {

// A request when `id` is given (an empty id writes null), else a notification.
std::string CallText(const std::string_view* id, std::string_view method, std::string_view params) {
  std::string out = R"({"jsonrpc":"2.0",)";
  if (id) {
    out += R"("id":)";
    out += id->empty() ? "null" : *id;
    out += ',';
  }
  out += R"("method":)";
  out += json::Quote(method);
  if (!params.empty()) {
    out += R"(,"params":)";
    out += params;
  }
  out += '}';
  return out;
}

// A response up to its id, and from its id to its member "result" or
// "error".
constexpr std::string_view kResponseStart = R"({"jsonrpc":"2.0","id":)";
constexpr std::string_view kResultAfterId = R"(,"result":)", kErrorAfterId = R"(,"error":)";

// The id as a response writes it: an empty id is null.
std::string_view ShownId(std::string_view id) { return id.empty() ? "null" : id; }

// A response up to where its member begins (`after_id` is kResultAfterId
// or kErrorAfterId), in a block with `room` bytes to spare for the rest:
// what follows may be megabytes, and a line grown by copies holds the old
// block beside the new.
std::string ResponseHead(std::string_view id, std::string_view after_id, std::size_t room) {
  std::string out;
  out.reserve(kResponseStart.size() + ShownId(id).size() + after_id.size() + room);
  out += kResponseStart;
  out += ShownId(id);
  out += after_id;
  return out;
}

}  // namespace

std::string RequestText(std::string_view id, std::string_view method, std::string_view params) {
  return CallText(&id, method, params);
}

std::string NotificationText(std::string_view method, std::string_view params) {
  return CallText(nullptr, method, params);
}

std::string ResultText(std::string_view id, std::string_view result) {
  std::string out = ResponseHead(id, kResultAfterId, result.size() + 1);
  out += result;
  out += '}';
  return out;
}

std::string ResultTextAround(std::string_view id, std::string&& result) {
  // The result's bytes move back to make room for the head, within the
  // string's own memory as far as it reaches, rather than being copied after
  // the head into a line of their own; the head is written into that room
  // piece by piece, since the id in it may be as long as the client's line.
  const std::string_view pieces[] = {kResponseStart, ShownId(id), kResultAfterId};
  std::size_t head = 0;
  for (std::string_view piece : pieces) head += piece.size();
  result.reserve(head + result.size() + 1);
  result.insert(0, head, ' ');
  char* at = result.data();
  for (std::string_view piece : pieces) at = std::ranges::copy(piece, at).out;
  result += '}';
  return std::move(result);
}

std::string ErrorText(std::string_view id, const RpcError& error) {
  // A remote's message or data may be megabytes: the line is made in one
  // block of about its size, the message quoted into it.
  std::string out = ResponseHead(id, kErrorAfterId, error.message.size() + error.data.size() + 48);
  out += R"({"code":)";
  out += std::to_string(error.code);
  out += R"(,"message":)";
  json::AppendQuotedMinimally(out, error.message);
  if (!error.data.empty()) {
    out += R"(,"data":)";
    out += error.data;
    // A remote's data may span lines, and a line to the client must hold
    // one message, not the start of one and a message forged after it. The
    // rest of the line is compact already.
    json::CompactJSONInPlace(out);
  }
  out += "}}";
  return out;
}

std::string ErrorText(std::string_view id, int code, std::string message) {
  RpcError error;
  error.code = code;
  error.message = std::move(message);
  return ErrorText(id, error);
}

}  // namespace tavro::mcp
