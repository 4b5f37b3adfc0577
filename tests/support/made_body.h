// An answer's body made as it is read, so that a test can send hundreds of
// megabytes through a reader without holding them: the memory that the
// reader takes is then all its own. It counts what it gave and tells
// whether it was closed, from any thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "http/http.h"

namespace tavro::testing {

class MadeBody : public http::BodyReader {
 public:
  // `head`, then `filler` over and over until `filled` bytes of it have
  // gone (the last time cut short), then `tail`.
  MadeBody(std::string head, std::string filler, std::size_t filled, std::string tail = {})
      : head_(std::move(head)),
        filler_(std::move(filler)),
        filled_(filled),
        tail_(std::move(tail)) {}

  Result<std::size_t> Read(char* buf, std::size_t n) override {
    if (closed_) return 0;
    n = std::min(n, piece);
    const std::size_t at = sent_;
    std::size_t k = 0;
    if (at < head_.size()) {
      k = std::min(n, head_.size() - at);
      std::memcpy(buf, head_.data() + at, k);
    } else if (at < head_.size() + filled_) {
      const std::size_t in_fill = at - head_.size();
      const std::size_t offset = in_fill % filler_.size();
      k = std::min({n, filler_.size() - offset, filled_ - in_fill});
      std::memcpy(buf, filler_.data() + offset, k);
    } else if (at < Size()) {
      k = std::min(n, Size() - at);
      std::memcpy(buf, tail_.data() + (at - head_.size() - filled_), k);
    }
    sent_ += k;
    return k;
  }
  std::optional<std::size_t> SizeHint() const override {
    if (!tells_size) return std::nullopt;
    return Size() - sent_;
  }
  void Close() override { closed_ = true; }

  // SizeHint says what is left, as a Content-Length would.
  bool tells_size = false;
  // The most that one Read gives, as a slow network does.
  std::size_t piece = SIZE_MAX;

  // A reader of this body for an answer to hold, while the test keeps the
  // body and what it counts.
  std::unique_ptr<http::BodyReader> Lent() { return std::make_unique<Lending>(*this); }

  std::size_t Size() const { return head_.size() + filled_ + tail_.size(); }
  std::size_t Sent() const { return sent_; }
  bool Closed() const { return closed_; }

 private:
  class Lending : public http::BodyReader {
   public:
    explicit Lending(MadeBody& body) : body_(body) {}
    Result<std::size_t> Read(char* buf, std::size_t n) override { return body_.Read(buf, n); }
    std::optional<std::size_t> SizeHint() const override { return body_.SizeHint(); }
    void Close() override { body_.Close(); }

   private:
    MadeBody& body_;
  };

  const std::string head_, filler_;
  const std::size_t filled_;
  const std::string tail_;
  std::atomic<std::size_t> sent_ = 0;
  std::atomic<bool> closed_ = false;
};

}  // namespace tavro::testing
