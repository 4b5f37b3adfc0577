#include "pelk/bridge.h"

#include "http/default_doer.h"
#include "http/url.h"
#include "pelk/mcp_client.h"
#include "pelk/mcp_server.h"

namespace tavro::mcp {

Status Bridge(const Context& ctx, io::Reader& in, io::Writer& out, BridgeOptions opts) {
  if (opts.Endpoint.empty() || opts.Name.empty())
    return Fail("mcp bridge: Endpoint and Name are required");

  std::shared_ptr<http::Doer> base = opts.HTTPClient ? opts.HTTPClient : api::DefaultDoer();
  auto http = std::make_shared<HeaderTransport>(std::move(base), opts.Token, opts.Header);
  const Implementation self{opts.Name, opts.Version};
  // The client used by default has no time-out of its own, which a long
  // tool call needs; the handshake and the tool list must not hang.
  auto setup = WithTimeout(ctx, kSetupTimeout);
  auto connected = ClientSession::Connect(setup.ctx, opts.Endpoint, std::move(http), self);
  if (!connected) {
    setup.cancel();
    return Fail(Wrap("mcp bridge: connect " + url::Redact(opts.Endpoint), connected.error()));
  }
  // Shared with every forwarding handler; closed when the last owner goes.
  std::shared_ptr<ClientSession> remote = std::move(*connected);

  Server server(self, remote->Instructions());
  auto forward = [remote](const Context& call_ctx, std::string_view name,
                          std::string_view arguments) {
    return remote->CallTool(call_ctx, name, arguments);
  };
  std::string cursor;
  do {
    auto page = remote->ListTools(setup.ctx, cursor);
    if (!page) {
      setup.cancel();
      remote->Close();
      return Fail(Wrap("mcp bridge: list tools", page.error()));
    }
    // A tool that a local server cannot offer is left out; the others
    // are still served.
    for (const auto& tool : page->tools) (void)server.AddTool(tool, forward);
    cursor = std::move(page->next_cursor);
  } while (!cursor.empty());
  setup.cancel();

  // When the client goes, the remote session ends first, so that the calls
  // cut short are not reported to the remote one by one.
  server.OnEnd([remote] { remote->Close(); });
  Status served = server.Run(ctx, in, out);
  remote->Close();
  return served;
}

}  // namespace tavro::mcp
