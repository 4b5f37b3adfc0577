// A real HTTP server on 127.0.0.1 with an ephemeral port, answering from a
// scenario and recording every request as it arrived. Tests of every layer
// that talks to the service point their server address at it.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace tavro::testing {

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::string path;    // decoded path, without the query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::optional<std::string> Header(std::string_view name) const;
};

struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Wait before the answer's head is sent.
  std::chrono::milliseconds delay{0};
  // When set, the body goes out in these pieces with `piece_delay` between
  // them (Content-Length still announces the whole).
  std::vector<std::string> pieces;
  std::chrono::milliseconds piece_delay{0};
  // When set, the pieces after the first wait until it is ready (or the
  // service stops): a test lets the rest go once it has seen the first.
  std::shared_future<void> rest_released;
  // Send the head and the first piece (or half the body), then close.
  bool close_mid_body = false;
  // Send the head, then nothing until the service stops.
  bool stall = false;

  static Reply Json(int status, std::string body);
};

class FakeService {
 public:
  using Handler = std::function<Reply(const RecordedRequest&)>;

  struct Options {
    // Connections stay open for further requests, as a real service keeps
    // them; by default each carries one request.
    bool keep_connections = false;
  };

  FakeService() : FakeService(Options{}) {}
  explicit FakeService(Options options);
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  // "http://127.0.0.1:<port>"
  std::string URL() const;
  int Port() const { return port_; }

  // Answers `method` on exactly `path` (without query). Later routes of the
  // same key replace earlier ones; unrouted requests get 404 with a JSON error.
  void On(const std::string& method, const std::string& path, Reply reply);
  void On(const std::string& method, const std::string& path, Handler handler);
  // Answers every request that no route matches.
  void Fallback(Handler handler);

  std::vector<RecordedRequest> Requests() const;
  std::size_t RequestCount() const;
  void ClearRequests();

 private:
  Reply Answer(const RecordedRequest& req);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mu_;
  std::map<std::string, Handler> routes_;
  Handler fallback_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace tavro::testing
