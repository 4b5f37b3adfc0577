/*
 * Accessors on a typed answer's head, giving an empty text or zero when no head is held, plus the
 * helpers that read the body and shape a decoding failure.
 */
#include "api/typed_response.h"

namespace tavro::api {

std::string TypedResponse::Status() const {
  return HTTPResponse ? HTTPResponse->status_text : std::string();
}

int TypedResponse::StatusCode() const { return HTTPResponse ? HTTPResponse->status : 0; }

std::string TypedResponse::ContentType() const {
  if (!HTTPResponse) return {};
  auto v = HTTPResponse->headers.Get("Content-Type");
  return v ? std::string(*v) : std::string();
}

::tavro::Error DecodeFailure(const TypedResponse& r, const ::tavro::Error& cause) {
  // A success can be megabytes, and nothing reads it again once it failed.
  if (r.StatusCode() >= 200 && r.StatusCode() <= 299) return cause;
  // Any other status, such as 404, keeps its code and a copy of the body beside the cause's text.
  auto answer = std::make_shared<UndecodedAnswer>();
  answer->Status = r.StatusCode();
  answer->Body = r.Body;
  return ::tavro::Error(cause.Text(), std::move(answer));
}

bool IsJSONAnswer(const TypedResponse& r) {
  // Any substring counts, so "application/json" and "application/problem+json" both match.
  return r.ContentType().find("json") != std::string::npos;
}

::tavro::Status ReadTypedResponse(http::Response rsp, TypedResponse& out) {
  if (rsp.body) {
    auto body = http::ReadAll(*rsp.body);
    rsp.body.reset();
    if (!body) return std::unexpected(body.error());
    out.Body = std::move(*body);
  }
  out.HTTPResponse = std::make_shared<const http::Response>(std::move(rsp));
  return {};
}

}  // namespace tavro::api
