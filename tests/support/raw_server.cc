/*
 * Serves a loopback socket from one background thread that takes one connection at a time. It
 * reads a request's head and as much body as its Content-Length says, keeps those bytes under mu_,
 * and then sends the fixed answer and closes the connection. Each wait on a socket lasts at most
 * 50 ms, so the thread sees stopping_ soon after the destructor sets it. The destructor joins the
 * thread before it closes the listener. HeaderLinesOf turns a kept request into its sorted header
 * lines.
 */
#include "tests/support/raw_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace tavro::testing {

namespace {

// The value of Content-Length in a request head, 0 when absent.
std::size_t ContentLength(const std::string& head) {
  std::string lower(head);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The search starts at a line break, so the request line never matches, and the head is lowered
  // first, so the name matches in any case. 17 is the length of "\r\ncontent-length:", and stoul
  // skips the spaces after it.
  std::size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return std::stoul(lower.substr(at + 17));
}

// Waits up to 50 ms for `fd` to be readable.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 50) > 0;
}

}  // namespace

std::vector<std::string> HeaderLinesOf(const std::string& raw) {
  std::vector<std::string> lines;
  std::size_t end = raw.find("\r\n\r\n");
  // `at` starts after the request line, and each header line ends at the next line break. The last
  // line ends where the blank line starts, which moves `at` to end + 2 and stops the loop.
  std::size_t at = raw.find("\r\n") + 2;
  while (at < end + 2) {
    std::size_t next = raw.find("\r\n", at);
    lines.push_back(raw.substr(at, next - at));
    at = next + 2;
  }
  // The lines are sorted so that a test can compare them whatever order the client wrote them in.
  std::sort(lines.begin(), lines.end());
  return lines;
}

RawServer::RawServer(std::string answer) : answer_(std::move(answer)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port is left at 0, so bind takes a free one, and getsockname reads it back into addr.
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("raw server: cannot listen on 127.0.0.1");
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

RawServer::~RawServer() {
  // Serve and Answer look at this flag after every wait of at most 50 ms, so the thread ends soon
  // and join returns.
  stopping_ = true;
  thread_.join();
  close(listener_);
}

std::string RawServer::URL() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> RawServer::Received() const {
  std::lock_guard lock(mu_);
  return received_;
}

void RawServer::Serve() {
  while (!stopping_) {
    // The listener is polled rather than blocking in accept, so a stop is noticed even when no
    // client comes.
    if (!Readable(listener_)) continue;
    int conn = accept(listener_, nullptr, nullptr);
    if (conn < 0) continue;
    Answer(conn);
    close(conn);
  }
}

void RawServer::Answer(int conn) {
  std::string got;
  std::size_t head_end = std::string::npos;
  char buf[4096];
  while (!stopping_) {
    // The read is done once the head is complete and the body its Content-Length names has
    // arrived. A head of 100 bytes, blank line included, with Content-Length: 5 waits for 105
    // bytes.
    if (head_end != std::string::npos && got.size() >= head_end + ContentLength(got.substr(0, head_end)))
      break;
    if (!Readable(conn)) continue;
    ssize_t n = recv(conn, buf, sizeof buf, 0);
    // A closed or failed connection ends the read with what came so far. Those bytes are still
    // kept and answered.
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
    if (head_end == std::string::npos) {
      std::size_t blank = got.find("\r\n\r\n");
      if (blank != std::string::npos) head_end = blank + 4;
    }
  }
  {
    std::lock_guard lock(mu_);
    received_.push_back(got);
  }
  // MSG_NOSIGNAL keeps a client that has already hung up from raising SIGPIPE in the test process.
  send(conn, answer_.data(), answer_.size(), MSG_NOSIGNAL);
}

}  // namespace tavro::testing
