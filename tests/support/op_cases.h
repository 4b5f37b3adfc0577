// Tables of hand-written expectations for the generated operations: a call
// on a raw Client and the one request it must send, or the error that stops
// it before anything is sent. The expected requests are written from the
// service's operation tables, never taken from the generator.
//
// Every case goes through the real HTTP doer to the fake service on
// loopback, and a recording doer in between keeps the request as the client
// built it. The request as built shows what the wire cannot: whether a body
// is there at all, and that no header but its Content-Type is set. The
// request as it arrived shows what only the wire can: the target under the
// server's path, the Content-Type, Content-Length and body bytes as sent.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/gen/client.h"
#include "base/context.h"

namespace tavro::testing {

// The path of every case's server address, under which its requests must
// resolve; targets are written after it.
inline constexpr std::string_view kOpsServerPath = "/api";

// The work item most cases address, and the service's refusal of a bad address.
inline const std::string kItemPath = "/v1/ws/acme/items/ABC-12";
inline constexpr const char* kBadEmail = "email: failed to pass regex validation";

using OpCall = std::function<Result<http::Response>(const api::Client&, const Context&)>;

struct OpCase {
  std::string name;
  OpCall call;
  std::string method;
  std::string target;               // path and query after kOpsServerPath
  std::optional<std::string> body;  // nothing: no body and no Content-Type
  std::string content_type = "application/json";  // sent with a body, even if ""
};

struct RefusedCase {
  std::string name;
  OpCall call;
  std::string error;  // a text that the error carries
};

// Each case's call sends exactly its request, with no header of the
// client's but the Content-Type of its body; the wire says
// "Content-Length: 0" for a POST, PUT or PATCH without one. The answer's
// body comes back unread, for the caller to read and close.
void ExpectRequests(std::span<const OpCase> cases);
void ExpectRequests(std::initializer_list<OpCase> cases);
// Each case's call fails with its error and sends nothing.
void ExpectRefused(std::span<const RefusedCase> cases);
void ExpectRefused(std::initializer_list<RefusedCase> cases);

// A query record on which nothing is set, and none at all: both calls send
// no query and no "?". `call` takes the client, the context and the record.
template <class Params, class Call>
std::vector<OpCase> NoQueryCases(Call call, std::string method, std::string target) {
  return {{"NothingSet",
           [call](const api::Client& c, const Context& ctx) {
             const Params nothing{};
             return call(c, ctx, &nothing);
           },
           method, target},
          {"NoRecord",
           [call](const api::Client& c, const Context& ctx) {
             return call(c, ctx, static_cast<const Params*>(nullptr));
           },
           method, target}};
}

// Texts that do not read as exactly one e-mail address (none, two, no at
// sign, no domain), each with the error of the address check, for a call
// that puts the text into an e-mail field of its body.
std::vector<RefusedCase> BadAddressCases(const std::function<OpCall(std::string)>& call_with);

// A raw client of `server` that sends through the real HTTP doer, set up
// further by `more` (which may put another doer in its place).
api::Client ClientOf(const std::string& server, std::vector<api::ClientSetup> more = {});

}  // namespace tavro::testing
