// One HTTP exchange driven through libcurl's multi interface, so that the
// caller decides when the transfer moves: first up to the answer's head, then
// piece by piece as the body is read. Used by the HTTP client in curl_doer.h;
// redirects, error texts and headers policy live there.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "http/curl_lib.h"
#include "http/http.h"

namespace tavro::curl {

// Why driving a transfer stopped when the client's own time-out ran out;
// test with Error::Is. Context errors come back as the context's own.
const Error& ClientTimeout();

// A multi handle and its easy handle. Idle pairs are kept by a pool so the
// connections cached in the multi handle serve later requests.
struct Handles {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
};

class HandlePool {
 public:
  explicit HandlePool(const Lib& lib) : lib_(lib) {}
  ~HandlePool();
  HandlePool(const HandlePool&) = delete;
  HandlePool& operator=(const HandlePool&) = delete;

  const Lib& lib() const { return lib_; }
  Result<Handles> Take();
  // `h` must have no easy handle attached to its multi handle.
  void Give(Handles h);

 private:
  void Destroy(Handles h);

  static constexpr std::size_t kMaxIdle = 4;
  const Lib& lib_;
  std::mutex mu_;
  std::vector<Handles> idle_;
};

// One request as it goes on the wire.
struct Exchange {
  std::string method;
  std::string url;
  // Already validated; added to libcurl's own as they are.
  std::vector<std::string> header_lines;
  // Null for a request without a body.
  std::shared_ptr<const std::string> body;
  std::string no_proxy;
};

class Transfer {
 public:
  // Sets the exchange up on handles from `pool`; nothing is sent until the
  // transfer is driven. `deadline` is the client's own, if any.
  static Result<std::unique_ptr<Transfer>> Start(std::shared_ptr<HandlePool> pool,
                                                 const Exchange& ex, Context ctx,
                                                 std::optional<Clock::time_point> deadline);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Runs until the head of the final answer (after any 1xx) has arrived.
  Status AwaitHead();

  int status() const { return status_; }
  // The reason phrase as the status line gave it, maybe empty.
  const std::string& reason() const { return reason_; }
  const http::Headers& headers() const { return headers_; }
  // The absolute target of a redirect answer, or nothing.
  std::optional<std::string> RedirectURL() const;
  // The body's length as the answer's head gives it, or nothing.
  std::optional<std::size_t> ContentLength() const;

  // Reads the body as it arrives; 0 at its end. After an error every later
  // call returns the same error. What arrives while Read waits is written
  // into `buf` as libcurl hands it over, and only what does not fit is
  // kept for the next call: a large body is copied once, not twice.
  Result<std::size_t> Read(char* buf, std::size_t n);

 private:
  class Waker;

  Transfer(std::shared_ptr<HandlePool> pool, Handles h, Context ctx,
           std::optional<Clock::time_point> deadline);
  Status Configure(const Exchange& ex);
  template <class Ready>
  Status Drive(Ready ready);
  // Drives until some of the body has come, into `buf` first.
  Status DriveInto(char* buf, std::size_t n, std::size_t& got);
  Status Check() const;
  int PollBudgetMs() const;
  void CollectDone();
  std::string TransportErrorOf(CURLcode rc) const;
  bool Buffered() const { return body_pos_ < body_buf_.size(); }
  // Detaches the easy handle and hands the pair back to the pool.
  void Release();

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t n, void* self);
  static std::size_t OnBody(char* data, std::size_t size, std::size_t n, void* self);
  void HeaderLine(std::string_view line);

  const Lib& lib_;
  std::shared_ptr<HandlePool> pool_;
  Handles h_;
  bool attached_ = false;
  Context ctx_;
  std::optional<Clock::time_point> deadline_;
  std::shared_ptr<Waker> waker_;
  Context::Registration on_cancel_;

  std::shared_ptr<const std::string> request_body_;
  curl_slist* header_list_ = nullptr;
  char errbuf_[CURL_ERROR_SIZE] = {};

  int status_ = 0;
  std::string reason_;
  std::vector<http::Headers::Field> pending_;  // fields of the block being read
  http::Headers headers_;
  bool head_done_ = false;

  // The reader's buffer while Read waits, and how much of it is filled.
  struct Direct {
    char* buf = nullptr;
    std::size_t room = 0;
    std::size_t got = 0;
  };
  Direct direct_;
  // What came beyond the reader's buffer, and how much was handed out.
  std::string body_buf_;
  std::size_t body_pos_ = 0;
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
  // A callback could not get the memory it needed and stopped the transfer.
  bool out_of_memory_ = false;
  std::optional<Error> failure_;
};

}  // namespace tavro::curl
