// The local side: an MCP server offering tools over newline-delimited
// JSON-RPC on a pair of streams, the way AI clients talk to the servers they
// start. Messages are served one after another in arrival order.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/context.h"
#include "api/error.h"
#include "api/text_io.h"

namespace tavro::mcp {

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
  Server(Implementation self, std::string instructions);

  // Offers the tool that `descriptor` (a tool as tools/list shows it)
  // describes; a tool of the same name is replaced. A descriptor without a
  // name, or whose schemas are not object schemas, is refused.
  Status AddTool(std::string_view descriptor, ToolHandler handler);

  // The answer to one message, or nothing for one that takes none.
  std::optional<std::string> Answer(const Context& ctx, std::string_view text);

  // Answers each line of `in` on `out` until `in` ends (a clean end) or
  // `ctx` does. The streams are left open.
  Status Run(const Context& ctx, io::Reader& in, io::Writer& out);

 private:
  struct Tool {
    std::string descriptor;  // compact JSON
    ToolHandler handler;
  };

  std::string Initialize(std::string_view params) const;
  std::string ListTools() const;
  Result<std::string> CallTool(const Context& ctx, std::string_view params) const;

  Implementation self_;
  std::string instructions_;
  std::vector<std::string> order_;  // tool names in the order first added
  std::map<std::string, Tool, std::less<>> tools_;
};

}  // namespace tavro::mcp
