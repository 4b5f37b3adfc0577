// A loopback server that answers every connection with the same bytes and
// keeps each request exactly as it arrived. For tests about the wire itself
// (empty header values, status lines without a reason, interim answers),
// which a real HTTP server library would normalise away.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tavro::testing {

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

// Checks a request as `raw` received it: its request line, its header
// lines besides the Host and Accept-Encoding that the HTTP client always
// sends (in any order), and its body.
void ExpectReceived(const RawServer& raw, const std::string& got, std::string_view request_line,
                    std::vector<std::string> headers, std::string_view body);

}  // namespace tavro::testing
