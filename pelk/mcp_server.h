// The local side: an MCP server offering tools over newline-delimited
// JSON-RPC on a pair of streams, the way AI clients talk to the servers they
// start. Tool calls run beside the reading of the input (call_pool.h); every
// other request is answered as it is read.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/text_io.h"
#include "pelk/bounds.h"

namespace tavro::mcp {

struct Message;

// Who a side says it is in the handshake.
struct Implementation {
  std::string name;
  std::string version;
};

// Runs one tools/call: the tool's name and its raw JSON arguments (empty
// when the call has none); the raw JSON result. An error carrying RpcError
// is answered with its code, any other with an internal error.
using ToolHandler = std::function<Result<std::string>(const Context& ctx, std::string_view name,
                                                      std::string_view arguments)>;

class Server {
 public:
  // Of `bounds`, the longest line, the calls that may wait and the bytes of
  // their parameters, and the grace at the end of input.
  Server(Implementation self, std::string instructions, Bounds bounds = {});

  // Offers the tool that `descriptor` (a tool as tools/list shows it)
  // describes; a tool of the same name is replaced. A descriptor without a
  // name, or whose schemas are not object schemas, is refused.
  Status AddTool(std::string_view descriptor, ToolHandler handler);

  // At most this many tool calls run at once; a few more wait their turn
  // (Bounds), and a call past them is answered that the bridge is busy.
  static constexpr std::size_t kMaxCalls = 8;

  // The answer to one message, or nothing for one that takes none; a tool
  // call is run before this returns.
  std::optional<std::string> Answer(const Context& ctx, std::string_view text);

  // `fn` runs once when serving ends, before the calls still running are
  // cancelled (their answers are dropped in any case).
  void OnEnd(std::function<void()> fn) { on_end_ = std::move(fn); }

  // Answers each line of `in` on `out` until `in` ends (a clean end) or
  // `ctx` does. A "notifications/cancelled" stops the call it names, which
  // is then not answered. A line longer than the bound is answered with a
  // parse error and read past without being kept. When `in` ends, the calls
  // already read are still answered if they end within the end grace; then
  // those still running are cancelled, after the end hook. The streams are
  // left open.
  Status Run(const Context& ctx, io::Reader& in, io::Writer& out);

 private:
  struct Tool {
    std::string descriptor;  // compact JSON
    ToolHandler handler;
  };

  // The answer to a message already read.
  std::optional<std::string> Answer(const Context& ctx, const Message& m);
  // The initialize result, with `room` bytes to spare for the answer's line
  // to be made around it.
  std::string Initialize(std::string_view params, std::size_t room) const;
  // The tools/list result, with `room` bytes to spare for the answer's
  // line to be made around it.
  std::string ListTools(std::size_t room) const;
  Result<std::string> CallTool(const Context& ctx, std::string_view params) const;
  // The answer line to a tool call.
  std::string CallAnswer(const Context& ctx, std::string_view id, std::string_view params) const;

  Implementation self_;
  std::string instructions_;
  Bounds bounds_;
  std::vector<std::string> order_;  // tool names in the order first added
  std::map<std::string, Tool, std::less<>> tools_;
  std::function<void()> on_end_;
};

}  // namespace tavro::mcp
