/*
 * Builds errors as shared immutable nodes; each wrap adds a node with composed text that points at
 * the one it wraps.
 */
#include "base/error.h"

namespace tavro {

Error::Error(std::string text)
    : node_(std::make_shared<const Node>(Node{std::move(text), nullptr, nullptr})) {}

Error::Error(std::string text, std::shared_ptr<const ErrorDetail> detail)
    : node_(std::make_shared<const Node>(Node{std::move(text), std::move(detail), nullptr})) {}

bool Error::Is(const Error& target) const {
  // Compares node addresses, so two errors made separately with equal text never match, while
  // copies of one Error share its node and do.
  for (const Node* n = node_.get(); n; n = n->wrapped.get())
    if (n == target.node_.get()) return true;
  return false;
}

Error Error::Around(std::string text) const {
  return Error(std::make_shared<const Node>(Node{std::move(text), nullptr, node_}));
}

namespace {

std::string Joined(std::string_view first, std::string_view separator, std::string_view second) {
  std::string text;
  text.reserve(first.size() + separator.size() + second.size());
  text += first;
  text += separator;
  text += second;
  return text;
}

}  // namespace

Error Wrap(std::string_view prefix, const Error& inner) {
  // The new node's text already repeats the inner text, so Text() gives the whole message without
  // walking the chain.
  return inner.Around(Joined(prefix, ": ", inner.Text()));
}

Error WrapAfter(const Error& inner, std::string_view suffix) {
  return inner.Around(Joined(inner.Text(), ": ", suffix));
}

Error WrapBelow(const Error& inner, std::string_view line) {
  return inner.Around(Joined(inner.Text(), "\n", line));
}

}  // namespace tavro
