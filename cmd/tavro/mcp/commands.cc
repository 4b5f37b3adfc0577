// `tavro mcp`: the workspace's MCP tools served on standard input and
// output. Standard output carries the protocol only, so nothing of the
// command's own is written there, before or after the bridge.
#include "cmd/tavro/mcp/commands.h"

#include <string>

#include "cmd/tavro/app.h"
#include "cmd/tavro/env.h"
#include "cmd/tavro/session.h"
#include "i18n/i18n.h"
#include "pelk/bridge.h"

namespace tavro::cmd {

namespace {

Status RunMcp(const Context& ctx, cli::Invocation& inv) {
  auto session = ConnectedSession(inv);
  if (!session) return Fail(session.error());
  auto raw = (*session)->Raw();
  if (!raw) return Fail(raw.error());
  // The remote connection lives as long as the AI client keeps the program
  // running, so it uses the default client without an overall time-out
  // rather than the plain client's.
  mcp::BridgeOptions opts{
      .Endpoint = raw->MCPEndpoint(),
      .Token = raw->Token,
      .Header = {{"Accept-Language", {std::string(i18n::Lang())}}},
      .Name = "tavro",
      .Version = std::string(Revision()),
  };
  return mcp::Bridge(ctx, inv.In(), inv.Out().Verbatim(), std::move(opts));
}

}  // namespace

std::vector<cli::Command> McpCommands(const Env&) {
  return cli::Commands(cli::Command{.name = "mcp", .usage = i18n::T("mcp.usage"), .action = RunMcp});
}

}  // namespace tavro::cmd
