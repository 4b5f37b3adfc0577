#include "login/loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "http/http_syntax.h"

namespace tavro::login {

namespace {

using Clock = std::chrono::steady_clock;

// Browsers send the cookies of every local development server on
// 127.0.0.1 along, so a head may be larger than the request itself suggests.
constexpr std::size_t kMaxHead = 64 * 1024;
// More would only come from something other than a browser; they wait in
// the listen queue until a slot frees.
constexpr std::size_t kMaxConnections = 32;
constexpr int kWriteWaitMs = 1000;

std::string SystemError(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

std::string Serialize(const ServerRequest& req, const ServerAnswer& a) {
  std::string out = "HTTP/1.1 " + std::to_string(a.status) + " " +
                    std::string(http::syntax::StatusText(a.status)) + "\r\n";
  if (!a.content_type.empty()) out += "Content-Type: " + a.content_type + "\r\n";
  out += "Content-Length: " + std::to_string(a.body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  if (req.method != "HEAD") out += a.body;
  return out;
}

// Sends all of `data` on a non-blocking socket, waiting a little when the
// peer's window is full; a peer that reads nothing is given up on.
void SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, kWriteWaitMs) <= 0) return;
    } else {
      return;
    }
  }
}

// "GET /callback?x HTTP/1.1" into method and target; nothing when malformed.
bool ParseRequestLine(std::string_view line, ServerRequest& req) {
  std::size_t sp1 = line.find(' ');
  if (sp1 == std::string_view::npos || sp1 == 0) return false;
  std::size_t sp2 = line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || sp2 == sp1 + 1) return false;
  std::string_view version = line.substr(sp2 + 1);
  if (!version.starts_with("HTTP/1.")) return false;
  req.method = line.substr(0, sp1);
  req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  return http::syntax::IsToken(req.method);
}

}  // namespace

struct LoopbackServer::Connection {
  int fd;
  std::string head;
  Clock::time_point deadline;
};

Result<std::unique_ptr<LoopbackServer>> LoopbackServer::Start(
    ServerHandler handler, std::chrono::milliseconds head_timeout) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Fail(SystemError("listen 127.0.0.1:0"));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    auto err = SystemError("listen 127.0.0.1:0");
    close(fd);
    return Fail(err);
  }
  int wake[2];
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    auto err = SystemError("loopback server");
    close(fd);
    return Fail(err);
  }
  std::unique_ptr<LoopbackServer> server(new LoopbackServer(
      fd, ntohs(addr.sin_port), wake[0], wake[1], std::move(handler), head_timeout));
  try {
    server->thread_ = std::thread([s = server.get()] { s->Serve(); });
  } catch (const std::system_error& e) {
    return Fail(std::string("loopback server: ") + e.what());
  }
  return server;
}

LoopbackServer::LoopbackServer(int listener, int port, int wake_read, int wake_write,
                               ServerHandler handler, std::chrono::milliseconds head_timeout)
    : listener_(listener),
      port_(port),
      wake_read_(wake_read),
      wake_write_(wake_write),
      handler_(std::move(handler)),
      head_timeout_(head_timeout) {}

LoopbackServer::~LoopbackServer() { Shutdown(); }

std::string LoopbackServer::Address() const { return "127.0.0.1:" + std::to_string(port_); }

void LoopbackServer::Shutdown() {
  if (listener_ < 0) return;
  if (thread_.joinable()) {
    // The byte is never read: the pipe stays readable until the thread sees it.
    while (write(wake_write_, "x", 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  close(listener_);
  close(wake_read_);
  close(wake_write_);
  listener_ = wake_read_ = wake_write_ = -1;
}

void LoopbackServer::Serve() {
  std::vector<Connection> conns;
  std::vector<pollfd> fds;
  for (;;) {
    fds.clear();
    fds.push_back({wake_read_, POLLIN, 0});
    fds.push_back({listener_, static_cast<short>(conns.size() < kMaxConnections ? POLLIN : 0), 0});
    int wait_ms = -1;
    const auto now = Clock::now();
    for (const Connection& c : conns) {
      fds.push_back({c.fd, POLLIN, 0});
      auto left = std::chrono::ceil<std::chrono::milliseconds>(c.deadline - now).count();
      if (left < 0) left = 0;
      if (wait_ms < 0 || left < wait_ms) wait_ms = static_cast<int>(left);
    }
    if (poll(fds.data(), fds.size(), wait_ms) < 0 && errno != EINTR) break;
    if (fds[0].revents) break;

    // Only the connections that were polled have events to look at.
    const std::size_t polled = conns.size();
    if (fds[1].revents & POLLIN) Accept(conns);
    const auto after = Clock::now();
    std::vector<Connection> kept;
    kept.reserve(conns.size());
    for (std::size_t i = 0; i < conns.size(); ++i) {
      Connection& c = conns[i];
      bool open = true;
      if (i < polled && fds[i + 2].revents) open = Read(c);
      if (open && after >= c.deadline) open = false;
      if (open)
        kept.push_back(std::move(c));
      else
        close(c.fd);
    }
    conns.swap(kept);
  }
  for (const Connection& c : conns) close(c.fd);
}

void LoopbackServer::Accept(std::vector<Connection>& conns) {
  while (conns.size() < kMaxConnections) {
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // EAGAIN: nothing more waiting; anything else: try again on the next round
    }
    conns.push_back({fd, {}, Clock::now() + head_timeout_});
  }
}

// Reads what has arrived; false once the connection is done with (answered,
// closed by the peer, or failed).
bool LoopbackServer::Read(Connection& c) {
  char buf[4096];
  for (;;) {
    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n == 0) return false;
    if (n < 0) return errno == EINTR ? true : (errno == EAGAIN || errno == EWOULDBLOCK);
    // A terminator split across reads is found by looking back three bytes.
    const std::size_t from = c.head.size() < 3 ? 0 : c.head.size() - 3;
    c.head.append(buf, static_cast<std::size_t>(n));
    std::size_t end = c.head.find("\r\n\r\n", from);
    if (end != std::string::npos) {
      Respond(c, std::string_view(c.head).substr(0, end));
      return false;
    }
    if (c.head.size() > kMaxHead) {
      ServerRequest none;
      SendAll(c.fd, Serialize(none, {.status = 431,
                                     .content_type = "text/plain; charset=utf-8",
                                     .body = "431 Request Header Fields Too Large"}));
      return false;
    }
  }
}

void LoopbackServer::Respond(Connection& c, std::string_view head) {
  ServerRequest req;
  ServerAnswer answer;
  if (ParseRequestLine(head.substr(0, head.find("\r\n")), req)) {
    answer = handler_(req);
  } else {
    answer = {
        .status = 400, .content_type = "text/plain; charset=utf-8", .body = "400 Bad Request"};
  }
  SendAll(c.fd, Serialize(req, answer));
  shutdown(c.fd, SHUT_WR);
  if (answer.then) answer.then();
}

}  // namespace tavro::login
