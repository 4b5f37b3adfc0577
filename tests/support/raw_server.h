// A loopback server that answers every connection with the same bytes and
// keeps each request exactly as it arrived. For tests about the wire itself
// (empty header values, status lines without a reason, interim answers),
// which a real HTTP server library would normalise away.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavro::testing {

// The header lines of a request as it arrived, sorted, without the
// request line.
std::vector<std::string> HeaderLinesOf(const std::string& raw);

class RawServer {
 public:
  // `answer` goes out after the request's head and the body its
  // Content-Length announces have been read; then the connection closes.
  explicit RawServer(std::string answer);
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  // "http://127.0.0.1:<port>"
  std::string URL() const;
  // Every request so far, head and body, byte for byte.
  std::vector<std::string> Received() const;

 private:
  void Serve();
  void Answer(int conn);

  const std::string answer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mu_;
  std::vector<std::string> received_;
  std::thread thread_;
};

}  // namespace tavro::testing
