/*
 * Builds the service error from an answer outside 2xx. DecodeServiceError takes code, message and
 * data from the JSON body and skips anything of an unexpected shape. MakeError wraps the record in
 * a tavro::Error whose text is ServiceError::Text. Check and CheckFailure send typed answers, and
 * typed calls that failed undecoded, through ErrorFromAnswer.
 */
#include "client/service_error.h"

#include <memory>
#include <utility>

#include "base/safe_text.h"
#include "client/value_text.h"
#include "http/http_syntax.h"
#include "json/json_reader.h"
#include "json/json_record.h"

namespace tavro::client {

namespace {

bool IsSuccess(int status) { return status >= 200 && status <= 299; }

// A value that is not a string leaves out unchanged; "code": 42, for example, keeps the code
// empty.
void ReadText(json::Node n, std::string& out) {
  if (n.kind() == json::Node::Kind::kString) out = std::string(n.GetString());
}

// A repeated "data" adds to what came before, and null empties it, as the
// service's own decoder treats a table.
void ReadData(json::Node n, json::Table<json::Value>& out) {
  if (n.is_null()) return out.reset();
  if (n.kind() != json::Node::Kind::kObject) return;
  auto& items = out.fill();
  n.ForEachMember([&](std::string_view key, json::Node member) {
    json::Value v;
    // Members whose value does not decode are skipped, and a key seen again replaces the earlier
    // value.
    if (json::Decode(member, v)) items.insert_or_assign(std::string(key), std::move(v));
    return true;
  });
}

}  // namespace

std::string ServiceError::Text() const {
  std::string out = std::to_string(Status);
  out += ' ';
  // Without a code, only the status and StatusText's phrase are shown; message and data are
  // dropped.
  if (Code.empty()) {
    out += http::syntax::StatusText(Status);
    return out;
  }
  // The service's texts come as one line each, so that a line end in one
  // cannot forge a line of the error.
  out += SafeLine(Code);
  out += ": ";
  out += SafeLine(Message);
  for (const auto& [key, value] : Data) {
    out += "\n  ";
    out += SafeLine(key);
    out += ": ";
    std::string text;
    AppendValueText(text, value);
    out += SafeLine(text);
  }
  return out;
}

void DecodeServiceError(std::string_view body, ServiceError& e) {
  auto doc = json::Parse(body);
  if (!doc) return;
  json::Node root = doc->root();
  if (root.kind() != json::Node::Kind::kObject) return;
  root.ForEachMember([&](std::string_view key, json::Node value) {
    // Keys match without regard to case, and a repeated "code" or "message" overwrites the one
    // before it.
    if (json::KeyFoldEquals(key, "code"))
      ReadText(value, e.Code);
    else if (json::KeyFoldEquals(key, "message"))
      ReadText(value, e.Message);
    else if (json::KeyFoldEquals(key, "data"))
      ReadData(value, e.Data);
    return true;
  });
}

tavro::Error MakeError(ServiceError e) {
  // The text is taken before e is moved into the detail.
  std::string text = e.Text();
  return tavro::Error(std::move(text), std::make_shared<const ServiceError>(std::move(e)));
}

tavro::Error ErrorFromAnswer(int status, std::string_view body) {
  ServiceError e;
  e.Status = status;
  DecodeServiceError(body, e);
  return MakeError(std::move(e));
}

::tavro::Status Check(const api::TypedResponse& answer) {
  const int status = answer.StatusCode();
  if (IsSuccess(status)) return {};
  return std::unexpected(ErrorFromAnswer(status, answer.Body));
}

::tavro::Status CheckFailure(const tavro::Error& err) {
  // Only an undecoded answer outside 2xx becomes a service error; every other error is returned
  // unchanged.
  const auto* undecoded = err.As<api::UndecodedAnswer>();
  if (undecoded && !IsSuccess(undecoded->Status))
    return std::unexpected(ErrorFromAnswer(undecoded->Status, undecoded->Body));
  return std::unexpected(err);
}

}  // namespace tavro::client
