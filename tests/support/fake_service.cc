/*
 * Runs an httplib server on a loopback port in a thread of its own and sends every method and path
 * to one handler. That handler records the request, picks a Reply from an exact method-and-path
 * route or the fallback, and writes the reply either whole or through a content provider that
 * streams pieces, stalls, or closes mid-body. mu_ guards the routes, the fallback and the request
 * log, which the server's worker threads and the test share. stopping_ cuts every delay and wait
 * short, so the destructor's stop and join never wait out a sleeping answer.
 */
#include "tests/support/fake_service.h"

#include <httplib.h>

#include <algorithm>
#include <stdexcept>

namespace tavro::testing {

namespace {

// Compares through tolower on unsigned char, since a negative char passed to tolower is undefined.
// The four-iterator std::equal gives false when the lengths differ.
bool EqualFold(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// httplib puts the peer's address among the headers; they were never sent.
bool IsPseudoHeader(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
         name == "LOCAL_PORT";
}

// Sleeps in 5 ms steps, so a stop is noticed within one step rather than after the whole delay.
void SleepUnlessStopping(const std::atomic<bool>& stopping, std::chrono::milliseconds d) {
  auto until = std::chrono::steady_clock::now() + d;
  while (!stopping && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Returns once the future is ready or the service is stopping, whichever comes first.
void WaitUnlessStopping(const std::atomic<bool>& stopping, const std::shared_future<void>& released) {
  while (!stopping && released.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
  }
}

}  // namespace

// The first header whose name matches ignoring case; with duplicate names, the earliest one wins.
std::optional<std::string> RecordedRequest::Header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (EqualFold(k, name)) return v;
  return std::nullopt;
}

Reply Reply::Json(int status, std::string body) {
  Reply r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "application/json");
  r.body = std::move(body);
  return r;
}

FakeService::FakeService(Options options) : server_(std::make_unique<httplib::Server>()) {
  auto handle = [this](const httplib::Request& hreq, httplib::Response& hres) {
    RecordedRequest req;
    req.method = hreq.method;
    req.target = hreq.target;
    req.path = hreq.path;
    for (const auto& [k, v] : hreq.headers)
      if (!IsPseudoHeader(k)) req.headers.emplace_back(k, v);
    req.body = hreq.body;
    {
      std::lock_guard lock(mu_);
      // The request is logged before a reply is chosen, so a handler that calls Requests already
      // sees it.
      requests_.push_back(req);
    }
    Reply reply = Answer(req);
    SleepUnlessStopping(stopping_, reply.delay);

    hres.status = reply.status;
    std::string content_type;
    // Content-Type is held apart because set_content_provider takes the content type as its own
    // argument; every other header is set directly.
    for (const auto& [k, v] : reply.headers) {
      if (EqualFold(k, "Content-Type"))
        content_type = v;
      else
        hres.set_header(k, v);
    }
    bool streamed = reply.stall || reply.close_mid_body || !reply.pieces.empty();
    if (!streamed) {
      hres.body = reply.body;
      if (!content_type.empty()) hres.set_header("Content-Type", content_type);
      return;
    }
    std::vector<std::string> pieces = reply.pieces;
    // Without pieces the body splits in halves, for example 7 bytes into 3 and 4, so
    // close_mid_body sends the first half only.
    if (pieces.empty()) {
      std::size_t half = reply.body.size() / 2;
      pieces = {reply.body.substr(0, half), reply.body.substr(half)};
    }
    std::size_t total = 0;
    for (const auto& p : pieces) total += p.size();
    // A stalled reply announces at least one byte even with an empty body, so the client keeps
    // waiting for a body.
    if (reply.stall) total = std::max<std::size_t>(total, 1);
    hres.set_content_provider(
        total, content_type.empty() ? "application/octet-stream" : content_type,
        [this, pieces, reply](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (reply.stall) {
            while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return false;
          }
          // httplib calls again until the announced length is written; find
          // the piece that starts at `offset`.
          std::size_t at = 0;
          // Maps the offset httplib asks for to a piece start. With pieces "ab" and "cde", offset
          // 0 gives piece 0 and offset 2 gives piece 1. An offset inside a piece matches none and
          // ends the answer with false.
          for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (at == offset) {
              if (i > 0) SleepUnlessStopping(stopping_, reply.piece_delay);
              if (i > 0 && reply.rest_released.valid()) WaitUnlessStopping(stopping_, reply.rest_released);
              // Returning false before any later piece leaves the body short of the announced
              // length.
              if (reply.close_mid_body && i > 0) return false;
              sink.write(pieces[i].data(), pieces[i].size());
              return true;
            }
            at += pieces[i].size();
          }
          return false;
        });
  };
  // Every method on every path reaches the same handler; Answer does the routing.
  server_->Get(".*", handle);
  server_->Post(".*", handle);
  server_->Put(".*", handle);
  server_->Patch(".*", handle);
  server_->Delete(".*", handle);
  server_->Options(".*", handle);
  // One request per connection unless asked: an idle kept-alive connection
  // would hold a worker, and the service's shutdown, for seconds after a
  // client that outlives the service stopped using it.
  if (!options.keep_connections) server_->set_keep_alive_max_count(1);
  // Each piece of a streamed answer leaves when written, not after the
  // client acknowledged the one before.
  server_->set_tcp_nodelay(true);
  // Binding before listening means the port is known when the constructor returns; a failed bind
  // throws.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fake service: cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeService::~FakeService() {
  // stopping_ is set before stop, so sleeping handlers and stalled providers return and the worker
  // threads can finish before the join.
  stopping_ = true;
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string FakeService::URL() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeService::On(const std::string& method, const std::string& path, Reply reply) {
  // The reply is copied into the handler, so every matching request gets the same reply.
  On(method, path, [reply](const RecordedRequest&) { return reply; });
}

void FakeService::On(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(mu_);
  // The key is the method, a space and the decoded path, for example "GET /items"; a later On with
  // the same key replaces the earlier handler.
  routes_[method + " " + path] = std::move(handler);
}

void FakeService::Fallback(Handler handler) {
  std::lock_guard lock(mu_);
  fallback_ = std::move(handler);
}

Reply FakeService::Answer(const RecordedRequest& req) {
  Handler h;
  {
    std::lock_guard lock(mu_);
    if (auto it = routes_.find(req.method + " " + req.path); it != routes_.end())
      h = it->second;
    else
      h = fallback_;
  }
  // The handler runs outside mu_, so it may call On, Requests or ClearRequests without deadlock.
  if (h) return h(req);
  return Reply::Json(404, R"({"code":"not_found","message":"no route"})");
}

// Returns a copy, a snapshot that later requests do not change.
std::vector<RecordedRequest> FakeService::Requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

std::size_t FakeService::RequestCount() const {
  std::lock_guard lock(mu_);
  return requests_.size();
}

void FakeService::ClearRequests() {
  std::lock_guard lock(mu_);
  requests_.clear();
}

}  // namespace tavro::testing
