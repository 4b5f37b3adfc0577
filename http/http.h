// The HTTP exchange as the REST client sees it: a request as built, the
// answer with its body as a pull stream, and the one-method doer that sends
// requests. The real doer lives in curl_doer.h; tests put fakes in its place.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/error.h"

namespace tavro::http {

// Header fields in the order they were set; names compare without regard
// to ASCII case.
class Headers {
 public:
  using Field = std::pair<std::string, std::string>;

  // The first value of `name`, or nothing.
  std::optional<std::string_view> Get(std::string_view name) const;
  bool Has(std::string_view name) const { return Get(name).has_value(); }
  // Replaces every field of `name` by one with `value`.
  void Set(std::string_view name, std::string_view value);
  void Add(std::string_view name, std::string_view value);
  void Del(std::string_view name);

  const std::vector<Field>& Fields() const { return fields_; }
  bool empty() const { return fields_.empty(); }

 private:
  std::vector<Field> fields_;
};

struct Request {
  std::string method;
  std::string url;
  Headers headers;
  // Nothing for a request without a body; an empty body is still a body.
  std::optional<std::string> body;
  // Governs the whole exchange, reading the answer's body included.
  Context ctx = Context::Background();
};

// The answer's body, read as it arrives. Read returns 0 at the end.
class BodyReader {
 public:
  virtual ~BodyReader() = default;
  virtual Result<std::size_t> Read(char* buf, std::size_t n) = 0;
  // How many bytes are left to read, when the answer has said so before
  // they arrive (a Content-Length, or a body held in memory). Only a hint
  // for sizing a buffer: a body that ends sooner or runs on is still read
  // as it is, but one announced past a reader's bound is not read at all.
  virtual std::optional<std::size_t> SizeHint() const { return std::nullopt; }
  // Releases the connection; reading after Close returns 0.
  virtual void Close() {}
};

// Closes a body on every way out of the scope that reads it.
class BodyCloser {
 public:
  explicit BodyCloser(BodyReader* body) : body_(body) {}
  ~BodyCloser() {
    if (body_) body_->Close();
  }
  BodyCloser(const BodyCloser&) = delete;
  BodyCloser& operator=(const BodyCloser&) = delete;

 private:
  BodyReader* body_;
};

// A body already held in memory.
class StringBody : public BodyReader {
 public:
  explicit StringBody(std::string data) : data_(std::move(data)) {}
  Result<std::size_t> Read(char* buf, std::size_t n) override;
  std::optional<std::size_t> SizeHint() const override { return data_.size() - pos_; }

 private:
  std::string data_;
  std::size_t pos_ = 0;
};

// Whether the media type of `headers`' Content-Type, before any parameter,
// is `type`, compared without regard to case as media types are.
bool HasMediaType(const Headers& headers, std::string_view type);

struct Response {
  int status = 0;
  // The status line's code and reason, as "404 Not Found".
  std::string status_text;
  Headers headers;
  std::unique_ptr<BodyReader> body;
};

// The most of an answer that is held in memory, counted after decoding: a
// compressed answer can expand to far more than could be held.
inline constexpr std::size_t kMaxBufferedAnswer = std::size_t{256} << 20;

// `bytes` as a message about a bound names it: "256 MiB", or "1000 bytes"
// when it is no whole number of MiB.
std::string SizeText(std::size_t bytes);

// Spare capacity ReadAll leaves after a body. Answers are mostly JSON, and
// its parser reads a little past the end of a text: a body with room after
// it is parsed where it lies, any other is first copied whole.
inline constexpr std::size_t kRoomAfterBody = 64;

// Reads the rest of the body and closes it. A body longer than `limit`
// fails with "answer too large" and is not read further; one whose SizeHint
// is already past `limit` fails so before anything is read. The body is read
// straight into the string returned, with kRoomAfterBody to spare. Its memory
// follows the bytes that arrive, not the hint: the hint sizes the first
// buffer only up to a few MiB, and the buffer then doubles as the body fills
// it. Memory that cannot be had fails the read with "out of memory".
Result<std::string> ReadAll(BodyReader& body, std::size_t limit = kMaxBufferedAnswer);

// The most of an answer that is read only to be quoted or summed up, as in
// an error: a few lines are enough to show, and no more is worth a wait.
inline constexpr std::size_t kQuotedAnswer = 4096;

// The first `most` bytes of the body, or all of it when it is shorter; the
// body is then closed, so that the rest, however long, is dropped with the
// connection rather than read. A text shorter than `most` is the whole body.
Result<std::string> ReadStart(BodyReader& body, std::size_t most = kQuotedAnswer);

class Doer {
 public:
  virtual ~Doer() = default;
  // Sends the request and returns once the answer's head has arrived.
  virtual Result<Response> Do(Request& req) = 0;
};

}  // namespace tavro::http
