// How the session reads a typed answer: the answer is judged by its status,
// and a success must also carry the record its operation documents. Another
// success status, or a body that is not JSON, means the service did not do
// what was asked in the way the client understands, so the call fails.
#pragma once

#include <optional>
#include <utility>

#include "api/gen/client.h"
#include "api/gen/core.h"
#include "api/typed_response.h"
#include "base/error.h"
#include "client/service_error.h"
#include "work/session.h"

namespace tavro::work {

// The error of an operation that needs a connected session.
tavro::Error NotConnectedError();

// The error of a success answer without its record.
tavro::Error MissingRecordError(const api::TypedResponse& answer);

// Runs `call` on the typed client, or fails when there is none.
template <class Call>
auto CallService(const api::ClientWithResponses* client, Call&& call) -> decltype(call(*client)) {
  if (!client) return std::unexpected(NotConnectedError());
  return call(*client);
}

// The answer's success record: a transport error or the service error comes
// back unchanged.
template <class R, class T>
Result<T> SuccessRecord(Result<R> answer, std::optional<T> R::*record) {
  if (auto judged = client::Check(answer); !judged) return std::unexpected(judged.error());
  std::optional<T>& field = (*answer).*record;
  if (!field) return std::unexpected(MissingRecordError(*answer));
  return std::move(*field);
}

template <class R, class T, class Call>
Result<T> Session::Fetch(std::optional<T> R::*record, Call&& call) const {
  return SuccessRecord(CallService(client.get(), std::forward<Call>(call)), record);
}

template <class Call>
Status Session::CheckedCall(Call&& call) const {
  return client::Check(CallService(client.get(), std::forward<Call>(call)));
}

}  // namespace tavro::work
