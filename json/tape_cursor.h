// Walking the elements of an array or the members of an object in document
// order, straight off the tape.
#pragma once

#include <cstdint>
#include <string_view>

#include "json/node.h"

namespace tavro::json {

// The words inside an array or object, walked in document order straight
// off the tape: binding a record or list then costs no call per member or
// element, which at the size of a query answer (tens of thousands of
// records) is much of the binding's time.
class TapeCursor {
 protected:
  explicit TapeCursor(Node container)
      : tape_(container.tape_), next_(container.word_ + 1), end_(container.End() - 1) {}
  // The value starting at `word`, and the cursor moved past it.
  Node Take(const std::uint64_t* word) {
    const Node value(tape_, word);
    next_ = value.End();
    return value;
  }
  // The member name at `word`.
  std::string_view Key(const std::uint64_t* word) const { return Node(tape_, word).GetString(); }

  const Tape* tape_;
  const std::uint64_t* next_;
  const std::uint64_t* end_;
};

// The elements of an array.
class ElementCursor : TapeCursor {
 public:
  // `array` must be an array.
  explicit ElementCursor(Node array) : TapeCursor(array) {}
  // False at the end.
  bool Next(Node& out) {
    if (next_ >= end_) return false;
    out = Take(next_);
    return true;
  }
};

// The members of an object.
class MemberCursor : TapeCursor {
 public:
  // `object` must be an object.
  explicit MemberCursor(Node object) : TapeCursor(object) {}
  // False at the end.
  bool Next(Member& out) {
    if (next_ >= end_) return false;
    out.key = Key(next_);
    out.value = Take(next_ + 1);
    return true;
  }
};

}  // namespace tavro::json
