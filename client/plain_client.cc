/*
 * Sends the plain client's requests and turns each answer into a status. Do builds the URL from
 * BaseURL plus the path and returns early on a body that failed to encode or a URL that does not
 * parse. It then adds the service headers, sends the request through HTTP, turns a non-2xx answer
 * into the service error, and hands a 2xx body to the reader. ServerVersion and OpenAPI are GETs
 * made through Do.
 */
#include "client/plain_client.h"

#include <utility>

#include "client/service_error.h"
#include "http/url.h"
#include "json/raw_json.h"

namespace tavro::client {

namespace {

// A response with no body reads as empty text, so an error that has only a status still gets
// built.
Result<std::string> ReadBody(http::Response& rsp) {
  if (!rsp.body) return std::string();
  return http::ReadAll(*rsp.body);
}

}  // namespace

::tavro::Status DecodeAnswer(std::string_view body,
                             const std::function<::tavro::Status(std::string_view)>& decode) {
  // A body that is empty or only whitespace fails with "EOF" and is never passed to decode.
  if (json::TrimJSON(body).empty()) return Fail("EOF");
  return decode(body);
}

::tavro::Status Client::Do(const Context& ctx, std::string_view method, std::string_view path,
                           JSONBody body, const ResultReader& read) const {
  http::Request req;
  if (body) {
    // An encoding failure is returned as it is, and nothing is sent.
    if (!*body) return std::unexpected(body->error());
    req.body = std::move(**body);
  }
  req.method = std::string(method);
  req.url = BaseURL + std::string(path);
  req.ctx = ctx;
  if (auto parsed = url::Parse(req.url); !parsed) return std::unexpected(parsed.error());

  SetServiceHeaders(req.headers, Token);
  if (req.body) req.headers.Set("Content-Type", "application/json");

  if (!HTTP) return Fail("plain client has no HTTP client");
  auto rsp = HTTP->Do(req);
  if (!rsp) return std::unexpected(rsp.error());
  http::BodyCloser closer(rsp->body.get());

  if (rsp->status < 200 || rsp->status > 299) {
    // A body that cannot be read leaves the error with its status alone.
    auto text = ReadBody(*rsp);
    return std::unexpected(ErrorFromAnswer(rsp->status, text ? *text : std::string_view()));
  }
  // Without a reader, a 2xx body is never read.
  if (!read) return {};
  auto text = ReadBody(*rsp);
  if (!text) return std::unexpected(text.error());
  return read(*text);
}

Result<Version> Client::ServerVersion(const Context& ctx) const {
  Version v;
  if (auto st = Do(ctx, "GET", kVersionPath, std::nullopt, DecodeInto(v)); !st)
    return std::unexpected(st.error());
  return v;
}

::tavro::Status Client::OpenAPI(const Context& ctx, const ResultReader& read) const {
  return Do(ctx, "GET", kOpenAPIPath, std::nullopt, read);
}

Client New(std::string_view server, std::string_view token, const HTTPClientMaker& make) {
  Client c;
  c.BaseURL = std::string(TrimTrailingSlashes(server));
  c.Token = std::string(token);
  c.HTTP = make(kTimeout);
  return c;
}

}  // namespace tavro::client
