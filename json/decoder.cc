/*
 * Collects decoding errors, keeping only the first one that Fail receives. It words type
 * mismatches with the path of the field being decoded, taken from a chain of frames. Finish, which
 * can only be called on an rvalue Decoder, returns that first error or success.
 */
#include "json/decoder.h"

#include <vector>

namespace tavro::json {

namespace {

std::string_view JsonTypeName(Node n) {
  switch (n.kind()) {
    case Node::Kind::kNull: return "null";
    case Node::Kind::kBool: return "bool";
    case Node::Kind::kInt64:
    case Node::Kind::kUint64:
    case Node::Kind::kDouble: return "number";
    case Node::Kind::kString: return "string";
    case Node::Kind::kArray: return "array";
    case Node::Kind::kObject: break;
  }
  return "object";
}

}  // namespace

void Decoder::Fail(Error e) {
  if (!error_) error_ = std::move(e);
}

// Fields are gathered innermost first, then reversed, after the innermost frame's record: an outer
// frame "a" and an inner frame "b" with record R give "field R.a.b".
std::string Decoder::Where() const {
  if (!frame_) return "value";
  std::vector<std::string_view> fields;
  for (const Frame* f = frame_; f; f = f->outer) fields.push_back(f->field);
  std::string where = "field ";
  where += frame_->record;
  for (auto f = fields.rbegin(); f != fields.rend(); ++f) {
    where += '.';
    where += *f;
  }
  return where;
}

void Decoder::TypeMismatch(std::string_view got, std::string_view target) {
  std::string text = "json: cannot unmarshal ";
  text += got;
  text += " into ";
  text += Where();
  text += " of type ";
  text += target;
  Fail(Error(std::move(text)));
}

void Decoder::TypeMismatch(Node got, std::string_view target) { TypeMismatch(JsonTypeName(got), target); }

Status Decoder::Finish() && {
  if (error_) return tavro::Fail(std::move(*error_));
  return {};
}

}  // namespace tavro::json
