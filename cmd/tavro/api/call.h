// The calls of the generic caller: the request built from name=value
// arguments, and the answer printed as it came.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/text_io.h"
#include "client/plain_client.h"
#include "cmd/tavro/api/ops.h"
#include "json/json_types.h"

namespace tavro::cmd {

struct ApiCall {
  std::string Method;
  std::string Target;  // the path with its query
  std::optional<json::Value::Object> Body;
};

// The body object of --data: the text itself, "@file", or "-" for `in`.
Result<std::optional<json::Value::Object>> ReadData(std::string_view data, io::Reader& in);

// Fills the operation's path and query from `args` (name=value) and gives
// the rest to the body, or to the query when the operation takes none. A
// placeholder left unfilled stays in the path escaped whole as one segment,
// so the call never gains a query nor loses text through one. Names from
// the document are shown on one line in its errors.
Result<ApiCall> BuildCall(std::string_view slug, const std::vector<std::string>& args,
                          std::optional<json::Value::Object> body, const ApiOp& op);

// A value as a path or query shows it: a text unchanged, else compact JSON.
std::string Scalar(const json::Value& v);

// Sends the call and writes the answer to `out`: an event stream (a 200
// whose media type is text/event-stream, in any case) as it arrives, JSON
// indented, anything else unchanged. `tavro api` hands the
// answer's bytes on exactly when standard output is no terminal, and
// neutralised when it is one.
Status CallOp(const Context& ctx, const client::Client& raw, const ApiCall& call,
              io::Writer& out);

}  // namespace tavro::cmd
