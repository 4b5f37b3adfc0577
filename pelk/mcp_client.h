// The remote side: an MCP client session over the streamable HTTP
// transport. Every message is POSTed to the one endpoint; the server answers
// with the JSON-RPC response itself or with an event stream that carries it.
// The session id that the handshake's answer names goes with every later
// request. Calls may be made from several threads at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/context.h"
#include "api/error.h"
#include "api/http.h"
#include "pelk/mcp_server.h"

namespace tavro::mcp {

struct ToolPage {
  std::vector<std::string> tools;  // descriptors as the server sent them
  std::string next_cursor;         // empty on the last page
};

class ClientSession {
 public:
  // Runs the handshake (initialize, then notifications/initialized).
  static Result<std::unique_ptr<ClientSession>> Connect(const Context& ctx, std::string endpoint,
                                                        std::shared_ptr<http::Doer> http,
                                                        const Implementation& self);
  ~ClientSession() { Close(); }
  ClientSession(const ClientSession&) = delete;
  ClientSession& operator=(const ClientSession&) = delete;

  // The server's instructions from the handshake; may be empty.
  const std::string& Instructions() const { return instructions_; }
  const std::string& ProtocolVersion() const { return version_; }
  const std::string& SessionId() const { return session_id_; }

  // One page of tools; an empty cursor asks for the first.
  Result<ToolPage> ListTools(const Context& ctx, std::string_view cursor);
  // The raw result of the call; empty `arguments` sends none.
  Result<std::string> CallTool(const Context& ctx, std::string_view name,
                               std::string_view arguments);
  // Ends the session at the server, once; later calls do nothing.
  void Close();

 private:
  ClientSession(std::string endpoint, std::shared_ptr<http::Doer> http)
      : endpoint_(std::move(endpoint)), http_(std::move(http)) {}

  // The raw result of a request, or its error (an RpcError for an error
  // answer).
  Result<std::string> Call(const Context& ctx, std::string_view method, std::string_view params);
  Status Notify(const Context& ctx, std::string_view method);
  Result<http::Response> Send(const Context& ctx, std::string_view method, std::string body);

  std::string endpoint_;
  std::shared_ptr<http::Doer> http_;
  std::string session_id_;
  std::string version_;
  std::string instructions_;
  std::atomic<std::int64_t> next_id_{1};
  std::atomic<bool> closed_{false};
};

}  // namespace tavro::mcp
