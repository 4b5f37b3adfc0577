#include "pelk/jsonrpc.h"

#include <memory>

#include "json/json_reader.h"
#include "json/raw_json.h"

namespace tavro::mcp {

namespace {

using Kind = json::Node::Kind;

Message Invalid(int code, std::string message, std::string id = {}) {
  Message m;
  m.kind = Message::Kind::kInvalid;
  m.id = std::move(id);
  m.error.code = code;
  m.error.message = std::move(message);
  return m;
}

void ReadError(json::Node node, std::string_view raw, Message& m) {
  m.failed = true;
  m.error.code = kInternalError;
  if (node.kind() != Kind::kObject) return;
  if (auto code = json::FindMember(node, "code"); code && code->kind() == Kind::kInt64)
    m.error.code = static_cast<int>(code->GetInt64());
  if (auto message = json::FindMember(node, "message"); message && message->kind() == Kind::kString)
    m.error.message = std::string(message->GetString());
  if (auto members = json::ObjectMembers(raw)) m.error.data = std::string(json::MemberValue(*members, "data"));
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

Message ReadMessage(std::string_view text) {
  auto doc = json::Parse(text);
  if (!doc) return Invalid(kParseError, "Parse error");
  const json::Node root = doc->root();
  if (root.kind() != Kind::kObject) return Invalid(kInvalidRequest, "Invalid Request");
  auto members = json::ObjectMembers(text);
  if (!members) return Invalid(kInvalidRequest, "Invalid Request");

  std::string id;
  if (auto node = json::FindMember(root, "id")) {
    const Kind k = node->kind();
    if (k == Kind::kString || k == Kind::kInt64 || k == Kind::kUint64)
      id = std::string(json::MemberValue(*members, "id"));
  }
  auto version = json::FindMember(root, "jsonrpc");
  if (!version || version->kind() != Kind::kString || version->GetString() != "2.0")
    return Invalid(kInvalidRequest, "Invalid Request", id);

  Message m;
  m.id = id;
  const bool has_id = json::FindMember(root, "id").has_value();
  if (auto method = json::FindMember(root, "method")) {
    if (method->kind() != Kind::kString || (has_id && id.empty()))
      return Invalid(kInvalidRequest, "Invalid Request", id);
    m.kind = has_id ? Message::Kind::kRequest : Message::Kind::kNotification;
    m.method = std::string(method->GetString());
    if (auto params = json::FindMember(root, "params"); params && !params->is_null()) {
      if (params->kind() != Kind::kObject && params->kind() != Kind::kArray)
        return Invalid(kInvalidRequest, "Invalid Request", id);
      m.params = std::string(json::MemberValue(*members, "params"));
    }
    return m;
  }
  if (!has_id) return Invalid(kInvalidRequest, "Invalid Request");
  m.kind = Message::Kind::kResponse;
  if (auto error = json::FindMember(root, "error")) {
    ReadError(*error, json::MemberValue(*members, "error"), m);
  } else if (json::FindMember(root, "result")) {
    m.result = std::string(json::MemberValue(*members, "result"));
  } else {
    return Invalid(kInvalidRequest, "Invalid Request", id);
  }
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

}  // namespace

std::string RequestText(std::string_view id, std::string_view method, std::string_view params) {
  return CallText(&id, method, params);
}

std::string NotificationText(std::string_view method, std::string_view params) {
  return CallText(nullptr, method, params);
}

std::string ResultText(std::string_view id, std::string_view result) {
  std::string out = R"({"jsonrpc":"2.0","id":)";
  out += id.empty() ? "null" : id;
  out += R"(,"result":)";
  out += result;
  out += '}';
  return out;
}

std::string ErrorText(std::string_view id, const RpcError& error) {
  std::string out = R"({"jsonrpc":"2.0","id":)";
  out += id.empty() ? "null" : id;
  out += R"(,"error":{"code":)";
  out += std::to_string(error.code);
  out += R"(,"message":)";
  out += json::Quote(error.message);
  if (!error.data.empty()) {
    out += R"(,"data":)";
    out += error.data;
  }
  out += "}}";
  return out;
}

}  // namespace tavro::mcp
