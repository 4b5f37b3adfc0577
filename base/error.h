// Errors are values: every fallible operation returns Result<T> or Status.
// An Error is an immutable chain of nodes; wrapping adds a node that keeps
// the wrapped error reachable, so callers can test for a sentinel by identity
// (Is) or look up an attached detail by type (As) through any wrapping.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace tavro {

// Typed payload carried by an error, found again with Error::As<T>().
class ErrorDetail {
 public:
  virtual ~ErrorDetail() = default;
};

class Error {
 public:
  explicit Error(std::string text);
  // An error whose detail can be looked up with As<T>().
  Error(std::string text, std::shared_ptr<const ErrorDetail> detail);

  const std::string& Text() const { return node_->text; }

  // True when this error is `target` or wraps it (identity, not text).
  bool Is(const Error& target) const;

  // The first detail of type T along the chain, or nullptr.
  template <class T>
  const T* As() const {
    for (const Node* n = node_.get(); n; n = n->wrapped.get())
      if (auto* d = dynamic_cast<const T*>(n->detail.get())) return d;
    return nullptr;
  }

 private:
  struct Node {
    std::string text;
    std::shared_ptr<const ErrorDetail> detail;
    std::shared_ptr<const Node> wrapped;
  };
  explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  // An error with its own `text` that still Is() this one.
  Error Around(std::string text) const;
  std::shared_ptr<const Node> node_;

  friend Error Wrap(std::string_view prefix, const Error& inner);
  friend Error WrapAfter(const Error& inner, std::string_view suffix);
  friend Error WrapBelow(const Error& inner, std::string_view line);
};

// "prefix: inner text", still Is() the inner error.
Error Wrap(std::string_view prefix, const Error& inner);
// "inner text: suffix", still Is() the inner error.
Error WrapAfter(const Error& inner, std::string_view suffix);
// The inner text, a line end and `line`, still Is() the inner error: for a
// note that must not read as part of the inner text's last line.
Error WrapBelow(const Error& inner, std::string_view line);

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(std::string text) {
  return std::unexpected<Error>(Error(std::move(text)));
}
inline std::unexpected<Error> Fail(Error e) {
  return std::unexpected<Error>(std::move(e));
}

}  // namespace tavro
