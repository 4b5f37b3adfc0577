// Table-driven checks of the raw REST operations: each case makes one call
// through a real client against the loopback fake service and states the
// request that must arrive, written out by hand.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/gen/client.h"

namespace tavro::testing {

using OpCall = std::function<Result<http::Response>(const api::Client&, const Context&)>;

struct OpRequest {
  std::string name;
  OpCall call;
  std::string method;
  std::string target;                       // path and query as sent
  std::optional<std::string> content_type;  // nothing: no Content-Type header
  std::optional<std::string> body;          // nothing: an empty body
};

// A case whose body is the given JSON, sent as "application/json".
OpRequest Json(std::string name, OpCall call, std::string method, std::string target,
               std::string body);
// A case without a body or Content-Type.
OpRequest Bare(std::string name, OpCall call, std::string method, std::string target);
// A raw-body case: exactly this content type and these bytes.
OpRequest Raw(std::string name, OpCall call, std::string method, std::string target,
              std::string content_type, std::string body);

// A raw client for `server` that sends through the real HTTP doer.
api::Client ClientOf(const std::string& server);

// Runs every case against a fresh fake service, with a client on its
// address plus `server_path` (e.g. "/api"), and checks each request.
void ExpectRequests(const std::vector<OpRequest>& cases, std::string server_path = "");

// A call that must fail before anything is sent, with an error text that
// contains `error`.
struct OpFailure {
  std::string name;
  OpCall call;
  std::string error;
};
void ExpectFailures(const std::vector<OpFailure>& cases);

}  // namespace tavro::testing
