// The remote side: an MCP client session over the streamable HTTP
// transport. Every message is POSTed to the one endpoint; the server answers
// with the JSON-RPC response itself or with an event stream that carries it,
// and may send requests of its own in that stream, which are answered. The
// session id that the handshake's answer names goes with every later
// request; when the server has forgotten it (404), a new session is made and
// the request sent once more. Calls may be made from several threads at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "base/function_ref.h"
#include "http/http.h"
#include "pelk/mcp_server.h"

namespace tavro::mcp {

struct Message;

class ClientSession {
 public:
  // How long Close waits for the server to end the session: not long, since
  // the program is on its way out and the session expires there anyway.
  static constexpr std::chrono::milliseconds kCloseWait{60};

  // Runs the handshake (initialize, then notifications/initialized). An
  // answer of the server, or an event of its streams, may hold
  // `longest_answer` bytes.
  static Result<std::unique_ptr<ClientSession>> Connect(const Context& ctx, std::string endpoint,
                                                        std::shared_ptr<http::Doer> http,
                                                        const Implementation& self,
                                                        std::size_t longest_answer);
  ~ClientSession() { Close(); }
  ClientSession(const ClientSession&) = delete;
  ClientSession& operator=(const ClientSession&) = delete;

  // The server's instructions from the handshake; may be empty.
  const std::string& Instructions() const { return instructions_; }
  std::string ProtocolVersion() const;
  std::string SessionId() const;

  // One page of tools, each descriptor handed to `each` as the server sent
  // it, in one pass that keeps nothing per tool; the cursor of the next
  // page, empty on the last. An empty cursor asks for the first. A failure
  // of `each` ends the page and is returned as it is.
  Result<std::string> ListTools(const Context& ctx, std::string_view cursor,
                                FunctionRef<Status(std::string_view tool)> each);
  // The raw result of the call; empty `arguments` sends none. When `ctx` is
  // cancelled, the server is told that the call is no longer wanted.
  Result<std::string> CallTool(const Context& ctx, std::string_view name,
                               std::string_view arguments);
  // Ends the session at the server, once, waiting at most kCloseWait;
  // requests still under way are not reported as cancelled one by one.
  // Later calls do nothing.
  void Close();

 private:
  // The session's state as one request goes out with it.
  struct Session {
    std::string id;
    std::string version;
  };

  ClientSession(std::string endpoint, std::shared_ptr<http::Doer> http, Implementation self,
                std::size_t longest_answer)
      : endpoint_(std::move(endpoint)),
        http_(std::move(http)),
        self_(std::move(self)),
        longest_answer_(longest_answer) {}

  Session Current() const;
  // initialize and notifications/initialized, without a session id; the
  // initialize result.
  Result<std::string> Handshake(const Context& ctx);
  // A new session in place of `forgotten`, unless another thread made one.
  Status Renew(const Context& ctx, const std::string& forgotten);

  // The raw result of a request, or its error (an RpcError for an error
  // answer).
  Result<std::string> Call(const Context& ctx, std::string_view method, std::string params);
  Status Notify(const Context& ctx, std::string_view method, std::string_view params);
  // POSTs one message with the session's headers; the answer when its
  // status is 2xx. Of any other, only the start is read, to be quoted. The
  // body is lent to the request, not copied, and is back when Post returns.
  Result<http::Response> Post(const Context& ctx, std::string_view method, std::string& body,
                              const Session& session);
  // The response to `id` from the answer, answering the server's own
  // requests met on the way. An answer, or an event of one, that is no
  // JSON-RPC message as peers exchange it fails for what it is.
  Result<std::string> ReadAnswer(const Context& ctx, http::Response& resp,
                                 std::string_view method, std::string_view id,
                                 const Session& session);
  void AnswerServer(const Context& ctx, const Message& request, const Session& session);

  const std::string endpoint_;
  const std::shared_ptr<http::Doer> http_;
  const Implementation self_;
  const std::size_t longest_answer_;
  std::string instructions_;  // set by the first handshake only
  std::atomic<std::int64_t> next_id_{1};
  std::atomic<bool> closed_{false};
  // Ended by Close: the notices of cancelled calls are sent under it.
  Cancelable life_ = WithCancel(Context::Background());

  mutable std::mutex mu_;
  Session session_;       // under mu_
  std::mutex renew_mu_;  // one handshake at a time
};

}  // namespace tavro::mcp
