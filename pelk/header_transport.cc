#include "pelk/header_transport.h"

#include <optional>
#include <utility>

namespace tavro::mcp {

namespace {

bool IsTokenByte(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

std::string CanonicalHeaderName(std::string_view name) {
  for (char c : name)
    if (!IsTokenByte(c)) return std::string(name);
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    upper = c == '-';
  }
  return out;
}

Result<http::Response> HeaderTransport::Do(http::Request& req) {
  // The copy is `req` whole, so that a field that requests gain later
  // reaches the next doer too, but for the body: that is lent to the copy
  // rather than copied, since a tool's arguments may be megabytes, and is
  // back in `req` once it has been sent.
  std::optional<std::string> body = std::exchange(req.body, std::nullopt);
  http::Request copy = req;
  copy.body = std::move(body);
  for (const auto& [name, values] : header_) {
    const std::string canonical = CanonicalHeaderName(name);
    for (const auto& value : values) copy.headers.Add(canonical, value);
  }
  if (!token_.empty()) copy.headers.Set("Authorization", "Bearer " + token_);
  auto resp = next_->Do(copy);
  req.body = std::move(copy.body);
  return resp;
}

}  // namespace tavro::mcp
