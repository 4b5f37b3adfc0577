// A tiny HTTP/1.1 server on 127.0.0.1 for the browser's one callback: a port
// the system picks, one handler for every request, one answer per
// connection ("Connection: close"). It runs on one background thread that
// polls the listener and the open connections, so a client that connects
// and sends nothing holds up no one, and Shutdown returns promptly.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/error.h"

namespace tavro::login {

struct ServerRequest {
  std::string method;
  std::string target;  // as in the request line: "/callback?code=..."
};

struct ServerAnswer {
  int status = 200;
  std::string content_type;
  std::string body;
  // Runs once the answer has been handed to the connection, so that whoever
  // it wakes may shut the server without cutting this answer off.
  std::function<void()> then;
};

using ServerHandler = std::function<ServerAnswer(const ServerRequest&)>;

class LoopbackServer {
 public:
  // Listens and starts serving. A request whose head is not complete within
  // `head_timeout` of connecting is dropped without an answer.
  static Result<std::unique_ptr<LoopbackServer>> Start(
      ServerHandler handler, std::chrono::milliseconds head_timeout = std::chrono::seconds(10));

  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // "127.0.0.1:<port>"
  std::string Address() const;
  int Port() const { return port_; }

  // Closes every connection and the listener and waits for the serving
  // thread; later calls do nothing.
  void Shutdown();

 private:
  struct Connection;

  LoopbackServer(int listener, int port, int wake_read, int wake_write, ServerHandler handler,
                 std::chrono::milliseconds head_timeout);
  void Serve();
  void Accept(std::vector<Connection>& conns);
  bool Read(Connection& c);
  void Respond(Connection& c, std::string_view head);

  int listener_;
  int port_;
  int wake_read_;
  int wake_write_;
  ServerHandler handler_;
  std::chrono::milliseconds head_timeout_;
  std::thread thread_;
};

}  // namespace tavro::login
