// The plain JSON client, for the few calls outside the typed operations:
// the server's version, the OpenAPI document of the generic caller, and the
// address and token handed to the MCP bridge. Paths are appended to the
// configured address as they are, so they land under its "/v1".
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "client/transport.h"
#include "http/curl_doer.h"
#include "http/http.h"
#include "json/json_record.h"

namespace tavro::client {

// The server's answer to "/system/version".
struct Version {
  std::string Name;
  std::string Version;
  std::string RunEnv;
};

inline constexpr std::string_view kVersionPath = "/system/version";
inline constexpr std::string_view kOpenAPIPath = "/openapi.json";
inline constexpr std::string_view kMCPPath = "/mcp";

// A request body as Do sends it: its JSON text, the failure to encode it
// (then nothing is sent), or nothing for a request without a body.
using JSONBody = std::optional<Result<std::string>>;

template <class T>
JSONBody EncodeBody(const T& value) {
  return json::Encode(value);
}

// Takes the body of a 2xx answer.
using ResultReader = std::function<::tavro::Status(std::string_view body)>;

// Decodes one JSON value; an empty body fails with "EOF".
::tavro::Status DecodeAnswer(std::string_view body, const std::function<::tavro::Status(std::string_view)>& decode);

// A reader that decodes the body leniently into `out`, which must outlive
// the call.
template <class T>
ResultReader DecodeInto(T& out) {
  return [&out](std::string_view body) {
    return DecodeAnswer(body, [&out](std::string_view json) { return json::Decode(json, out); });
  };
}

class Client {
 public:
  std::string BaseURL;  // no trailing "/"; keeps a final "/v1"
  std::string Token;    // empty: no Authorization header
  std::shared_ptr<http::Doer> HTTP;

  // Sends `method` to BaseURL + path with the service's headers. A status
  // outside 200..299 is the service error; otherwise `read`, when given,
  // gets the whole body, and without it the body is left unread.
  ::tavro::Status Do(const Context& ctx, std::string_view method, std::string_view path,
                     JSONBody body = std::nullopt, const ResultReader& read = nullptr) const;

  Result<Version> ServerVersion(const Context& ctx) const;

  // GET of the service's OpenAPI document; `read` gets its text.
  ::tavro::Status OpenAPI(const Context& ctx, const ResultReader& read) const;

  // Where the service's MCP tools are served.
  std::string MCPEndpoint() const { return BaseURL + std::string(kMCPPath); }
};

// A client for `server` (trailing "/" removed) and `token`, with an HTTP
// client of its own made by `make` with kTimeout.
Client New(std::string_view server, std::string_view token,
           const HTTPClientMaker& make = http::NewHTTPClient);

}  // namespace tavro::client

template <>
struct tavro::json::RecordInfo<tavro::client::Version> {
  static constexpr std::string_view kName = "Version";
  static constexpr json::FieldBinding kFields[] = {
      json::Field<&tavro::client::Version::Name>("name"),
      json::Field<&tavro::client::Version::Version>("version"),
      json::Field<&tavro::client::Version::RunEnv>("runEnv"),
  };
};
