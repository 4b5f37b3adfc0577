#include "base/error.h"

namespace tavro {

Error::Error(std::string text)
    : node_(std::make_shared<const Node>(Node{std::move(text), nullptr, nullptr})) {}

Error::Error(std::string text, std::shared_ptr<const ErrorDetail> detail)
    : node_(std::make_shared<const Node>(Node{std::move(text), std::move(detail), nullptr})) {}

bool Error::Is(const Error& target) const {
  for (const Node* n = node_.get(); n; n = n->wrapped.get())
    if (n == target.node_.get()) return true;
  return false;
}

Error Wrap(std::string_view prefix, const Error& inner) {
  std::string text(prefix);
  text += ": ";
  text += inner.Text();
  return Error(std::make_shared<const Error::Node>(
      Error::Node{std::move(text), nullptr, inner.node_}));
}

Error WrapAfter(const Error& inner, std::string_view suffix) {
  std::string text = inner.Text();
  text += ": ";
  text += suffix;
  return Error(std::make_shared<const Error::Node>(
      Error::Node{std::move(text), nullptr, inner.node_}));
}

Error WrapBelow(const Error& inner, std::string_view line) {
  std::string text = inner.Text();
  text += '\n';
  text += line;
  return Error(std::make_shared<const Error::Node>(
      Error::Node{std::move(text), nullptr, inner.node_}));
}

}  // namespace tavro
