#include "pelk/bridge.h"

#include <functional>
#include <string_view>
#include <unordered_set>

#include "http/default_doer.h"
#include "http/url.h"
#include "pelk/hang_up_watch.h"
#include "pelk/mcp_client.h"
#include "pelk/mcp_server.h"

namespace tavro::mcp {

namespace {

// Why the setup was cut short when the client had gone before it ended.
Error ClientWentAway(const Bounds& bounds) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(bounds.end_grace);
  return Error("the client closed its input and the server did not answer within " +
               std::to_string(ms.count()) + " ms");
}

// Adds the remote's tools to `server` page by page. A remote that repeats
// a cursor, or whose pages do not end within the bounds, would have the
// bridge page forever or hold its list without end: each is a failure of
// the list. Cursors are remembered by their hashes, since a cursor may be
// long.
Status CopyTools(const Context& ctx, ClientSession& remote, Server& server,
                 const ToolHandler& forward, const Bounds& bounds) {
  std::unordered_set<std::size_t> seen;
  std::string cursor;
  std::size_t bytes = 0;
  for (std::size_t pages = 1;; ++pages) {
    // The tools are added as the page is read, with nothing kept per tool
    // but what the server keeps; past the bound, the list fails.
    auto next = remote.ListTools(ctx, cursor, [&](std::string_view tool) -> Status {
      bytes += tool.size();
      if (bytes > bounds.tool_bytes)
        return Fail("the list holds more than " + http::SizeText(bounds.tool_bytes));
      // A tool that a local server cannot offer is left out; the others are
      // still served.
      (void)server.AddTool(tool, forward);
      return {};
    });
    if (!next) return Fail(next.error());
    if (next->empty()) return {};
    if (!seen.insert(std::hash<std::string_view>{}(*next)).second)
      return Fail("the server sent the same cursor twice");
    if (pages == bounds.tool_pages)
      return Fail("the list goes on past " + std::to_string(bounds.tool_pages) + " pages");
    cursor = std::move(*next);
  }
}

}  // namespace

Status Bridge(const Context& ctx, io::Reader& in, io::Writer& out, BridgeOptions opts,
              const Bounds& bounds) {
  if (opts.Endpoint.empty() || opts.Name.empty())
    return Fail("mcp bridge: Endpoint and Name are required");

  std::shared_ptr<http::Doer> base = opts.HTTPClient ? opts.HTTPClient : http::DefaultDoer();
  auto http = std::make_shared<HeaderTransport>(std::move(base), opts.Token, opts.Header);
  const Implementation self{opts.Name, opts.Version};
  // The client used by default has no time-out of its own, which a long
  // tool call needs; the handshake and the tool list must not hang, and
  // need not go on long once the client has gone.
  auto setup = WithTimeout(ctx, kSetupTimeout);
  HangUpWatch client_gone(in.Descriptor(), bounds.end_grace, setup.cancel);
  auto connected = ClientSession::Connect(setup.ctx, opts.Endpoint, std::move(http), self,
                                          bounds.longest_answer);
  if (!connected) {
    client_gone.Stop();
    setup.cancel();
    const Error cause = client_gone.Fired() ? ClientWentAway(bounds) : connected.error();
    return Fail(Wrap("mcp bridge: connect " + url::Redact(opts.Endpoint), cause));
  }
  // Shared with every forwarding handler; closed when the last owner goes.
  std::shared_ptr<ClientSession> remote = std::move(*connected);

  Server server(self, remote->Instructions(), bounds);
  auto forward = [remote](const Context& call_ctx, std::string_view name,
                          std::string_view arguments) {
    return remote->CallTool(call_ctx, name, arguments);
  };
  Status copied = CopyTools(setup.ctx, *remote, server, forward, bounds);
  client_gone.Stop();
  setup.cancel();
  if (!copied) {
    remote->Close();
    const Error cause = client_gone.Fired() ? ClientWentAway(bounds) : copied.error();
    return Fail(Wrap("mcp bridge: list tools", cause));
  }

  // When the client goes, the remote session ends first, so that the calls
  // cut short are not reported to the remote one by one.
  server.OnEnd([remote] { remote->Close(); });
  Status served = server.Run(ctx, in, out);
  remote->Close();
  return served;
}

}  // namespace tavro::mcp
