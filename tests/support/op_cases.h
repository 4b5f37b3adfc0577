// Cases for the raw operations of the generated client: what one call puts
// on the wire (method, path and query, Content-Type, body bytes), or that it
// fails before anything is sent. The suites write their cases out by hand
// from what each operation must send, and run them against the fake service.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/gen/client.h"

namespace tavro::testing {

using SendFn = std::function<Result<http::Response>(const api::Client&, const Context&)>;

struct OpCase {
  std::string name;
  SendFn send;
  std::string method;  // empty: the call fails and nothing is sent
  // Path and query as sent; for a failing call, a part of its error's text.
  std::string target;
  std::optional<std::string> body;          // nothing: no body at all
  std::optional<std::string> content_type;  // nothing: no Content-Type header
};

// A call that sends no body and no Content-Type.
OpCase Sends(std::string name, SendFn send, std::string method, std::string target);
// A call that sends `body` as application/json.
OpCase SendsJSON(std::string name, SendFn send, std::string method, std::string target,
                 std::string body);
// A call that fails before sending, with an error whose text holds `error`.
OpCase Refuses(std::string name, SendFn send, std::string error);

// A query record on which nothing is set, and none at all: both calls send
// no query and no "?". `call` takes the client, the context and the record.
template <class Params, class Call>
std::vector<OpCase> SendsNoQuery(Call call, std::string method, std::string target) {
  return {Sends("NothingSet",
                [call](const api::Client& c, const Context& ctx) {
                  const Params nothing{};
                  return call(c, ctx, &nothing);
                },
                method, target),
          Sends("NoRecord",
                [call](const api::Client& c, const Context& ctx) {
                  return call(c, ctx, static_cast<const Params*>(nullptr));
                },
                method, target)};
}

// Runs the cases one by one through a raw client of a fresh fake service
// that answers every request with 200; each call's answer body is read and
// closed by the runner.
void RunOpCases(const std::vector<OpCase>& cases);

}  // namespace tavro::testing
