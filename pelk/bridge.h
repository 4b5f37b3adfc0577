// The MCP bridge: the tools of a remote MCP server, reached over HTTP,
// served again as a local MCP server on a pair of streams, for AI clients
// that can only start local servers.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "base/text_io.h"
#include "http/http.h"
#include "pelk/bounds.h"
#include "pelk/header_transport.h"

namespace tavro::mcp {

struct BridgeOptions {
  std::string Endpoint;  // full address of the remote MCP endpoint
  std::string Token;     // bearer token; empty: no Authorization header
  HeaderTable Header;    // further headers of every remote request
  std::string Name;      // announced to the remote server and by the local one
  std::string Version;
  // The HTTP client that the remote connection sends through; null: the
  // platform's default client.
  std::shared_ptr<http::Doer> HTTPClient;
};

// The handshake with the remote server and the reading of its tool list
// together end with a failure after this long.
inline constexpr std::chrono::seconds kSetupTimeout{30};

// Lists the remote tools once, then serves them on `in` and `out` until the
// local client closes its input (a clean end) or `ctx` ends; every tool call
// is forwarded to the remote server, and a cancelled one is cancelled there
// too. Calls still under way when the input ends have the end grace of
// `bounds` to be answered; so have the handshake and the tool list when the
// client closes its input before they are done (where `in` can tell), after
// which the run fails. The remote session is closed on every way out; the
// streams are never closed.
Status Bridge(const Context& ctx, io::Reader& in, io::Writer& out, BridgeOptions opts,
              const Bounds& bounds = {});

}  // namespace tavro::mcp
