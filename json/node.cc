#include "json/node.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include <simdjson.h>

#include "json/tape_cursor.h"

namespace tavro::json {

namespace dom = simdjson::dom;

double Node::GetDouble() const {
  switch (kind()) {
    case Kind::kInt64: return static_cast<double>(GetInt64());
    case Kind::kUint64: return static_cast<double>(GetUint64());
    default: break;
  }
  double d;
  std::memcpy(&d, word_ + 1, sizeof d);
  return d;
}

bool Node::ForEachElement(FunctionRef<bool(Node)> fn) const {
  ElementCursor elements(*this);
  for (Node e; elements.Next(e);)
    if (!fn(e)) return false;
  return true;
}

bool Node::ForEachMember(FunctionRef<bool(std::string_view, Node)> fn) const {
  MemberCursor members(*this);
  for (Member m; members.Next(m);)
    if (!fn(m.key, m.value)) return false;
  return true;
}

std::size_t Node::size() const {
  const Kind k = kind();
  if (k != Kind::kArray && k != Kind::kObject) return 0;
  // The start word counts the elements up to a ceiling, past which they are
  // counted by walking.
  constexpr std::size_t kCountCeiling = 0xFFFFFF;
  const std::size_t count = (*word_ >> 32) & kCountCeiling;
  if (count < kCountCeiling) return count;
  std::size_t n = 0;
  if (k == Kind::kArray)
    ForEachElement([&](Node) { return ++n, true; });
  else
    ForEachMember([&](std::string_view, Node) { return ++n, true; });
  return n;
}

// The reader reads simdjson's internals: the layout of an element and of the
// tape, and the parser's buffers with the formulas they are sized by. They
// are checked for this major version, and a tape walked here and through
// simdjson's own accessors must agree (tests/json_reader_test.cc): another
// version is to be checked against both before it is let in.
static_assert(simdjson::SIMDJSON_VERSION_MAJOR == 3, "the JSON reader is written for simdjson 3");

// What an element holds, in the order it holds it: its one member, a
// reference to a document's tape, which is a document pointer and a tape
// index and nothing more.
struct ElementMirror {
  const dom::document* doc;
  std::size_t json_index;
};
using TapeRef = simdjson::internal::tape_ref;
static_assert(std::is_same_v<decltype(TapeRef::doc), decltype(ElementMirror::doc)> &&
              std::is_same_v<decltype(TapeRef::json_index), decltype(ElementMirror::json_index)>);
static_assert(offsetof(TapeRef, doc) == offsetof(ElementMirror, doc) &&
              offsetof(TapeRef, json_index) == offsetof(ElementMirror, json_index));
static_assert(sizeof(TapeRef) == sizeof(ElementMirror) && sizeof(dom::element) == sizeof(ElementMirror) &&
              alignof(dom::element) == alignof(ElementMirror));
static_assert(std::is_trivially_copyable_v<dom::element> && std::is_standard_layout_v<TapeRef>);

Node NodeOf(const dom::element& e, Tape& tape) {
  ElementMirror raw;
  std::memcpy(&raw, static_cast<const void*>(&e), sizeof raw);
  tape = {raw.doc->tape.get(), raw.doc->string_buf.get()};
  return Node(&tape, tape.words + raw.json_index);
}

}  // namespace tavro::json
