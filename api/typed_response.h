// What every typed answer shares: the whole body, the HTTP answer it came
// in, and the decoding of the body into the one record that its status and
// content type call for. The typed answers themselves are generated.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "http/http.h"
#include "json/json_record.h"

namespace tavro::api {

struct TypedResponse {
  std::string Body;
  // The answer's head; its body has been read into Body and closed.
  std::shared_ptr<const http::Response> HTTPResponse;

  const std::string& GetBody() const { return Body; }
  // The status line after the protocol version, as "404 Not Found".
  std::string Status() const;
  // 0 without an answer.
  int StatusCode() const;
  // The first Content-Type value, or "".
  std::string ContentType() const;
};

// Reads the whole body into `out.Body` and closes it on every path; keeps
// the head in `out.HTTPResponse`. A failed read returns its error unchanged.
::tavro::Status ReadTypedResponse(http::Response rsp, TypedResponse& out);

// A decoding case of a typed answer: the status it applies to and the field
// that receives the record.
template <class T>
struct DecodeCase {
  int code;
  std::optional<T>* field;
};
template <class T>
DecodeCase<T> Case(int code, std::optional<T>& field) {
  return {code, &field};
}

// The detail of a typed answer's decoding failure where the answer was not
// a success: its status and body. The call is still failed (its record
// cannot be trusted), but whoever judges it can read the service's own error
// answer from the body.
struct UndecodedAnswer : ErrorDetail {
  int Status = 0;
  std::string Body;
};

// `cause`, the decoding failure of `r`, carrying r's status and body when
// the status is not a 2xx; a failed success is `cause` alone.
::tavro::Error DecodeFailure(const TypedResponse& r, const ::tavro::Error& cause);

// True when the first Content-Type value holds "json"; deliberately case-
// sensitive, as the service's clients have always tested it.
bool IsJSONAnswer(const TypedResponse& r);

// Bodies are read with room after them, so that they are parsed in place.
static_assert(http::kRoomAfterBody >= json::kParsePadding);

// Decodes the body into the field of the first case whose status matches,
// when the answer is JSON. No matching case is no error; a body that does not
// decode is (an UndecodedAnswer), and leaves every field empty.
template <class... T>
::tavro::Status DecodeFirstCase(const TypedResponse& r, DecodeCase<T>... cases) {
  if (!IsJSONAnswer(r)) return {};
  const int status = r.StatusCode();
  ::tavro::Status result;
  bool matched = false;
  auto try_case = [&](auto c) {
    if (matched || c.code != status) return;
    matched = true;
    auto& field = c.field->emplace();
    result = ::tavro::json::Decode(r.Body, field);
    if (result) return;
    c.field->reset();
    result = std::unexpected(DecodeFailure(r, result.error()));
  };
  (try_case(cases), ...);
  return result;
}

}  // namespace tavro::api
