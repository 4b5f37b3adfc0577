// The service error: what every answer outside 200..299 becomes, whichever
// client received it. It travels as the detail of a tavro::Error, so a
// caller finds it through any wrapping with err.As<client::ServiceError>(),
// and the error's text is the one line (plus data lines) users see.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include "api/typed_response.h"
#include "base/error.h"
#include "json/json_types.h"

namespace tavro::client {

class ServiceError : public ErrorDetail {
 public:
  int Status = 0;
  std::string Code;     // may be empty
  std::string Message;  // in the requested language
  // Unfilled when the body had no "data".
  json::Table<json::Value> Data;

  // "<status> <code>: <message>" and one "\n  key: value" per data entry
  // in key order; without a code, "<status> <reason phrase>" alone. Code,
  // message, keys and values are each one line, as SafeLine has them.
  std::string Text() const;
};

// Reads `code`, `message` and `data` from an error body into `e`. Member
// names match without regard to case; a body that is not a JSON object,
// and any member of the wrong type, is passed over without complaint,
// because the status alone must still make a readable error.
void DecodeServiceError(std::string_view body, ServiceError& e);

// A tavro::Error that carries `e` and reads as e.Text().
tavro::Error MakeError(ServiceError e);

// The service error of an answer with `status` and `body`.
tavro::Error ErrorFromAnswer(int status, std::string_view body);

// Judges a typed answer by its status alone: 2xx passes, anything else is
// the service error decoded from the answer's body.
::tavro::Status Check(const api::TypedResponse& answer);

// A typed call that failed: an answer outside 2xx whose body did not fit
// the typed error record is still the service error, read from that body;
// every other failure (transport, time-out, a success that did not decode)
// comes back unchanged.
::tavro::Status CheckFailure(const tavro::Error& err);

// As above for a typed call's result.
template <class R>
  requires(std::derived_from<R, api::TypedResponse>)
::tavro::Status Check(const Result<R>& answer) {
  if (!answer) return CheckFailure(answer.error());
  return Check(static_cast<const api::TypedResponse&>(*answer));
}

}  // namespace tavro::client
