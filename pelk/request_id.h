// A request's id as the client sent it: raw JSON, a string or an integer.
// Two ids are one when their values are, however they were spelt ("a" and
// "\u0061" are one id, "1" and 1 are two). An id is the client's to choose
// and may be as long as a line, so it is read without a parser and kept
// once, as it came: its value is found in place, and only an id whose text
// is not its value (one with escapes) is decoded, for the moment it is
// compared.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavro::mcp {

// An id's value: its kind and the text that stands for it, which is the
// string's own text when it has no escape. Read once for an id that is
// compared with many. It may point into the id it was made from and into
// its own decoded text, and so is neither copied nor moved.
class IdValue {
 public:
  explicit IdValue(std::string_view id);
  IdValue(const IdValue&) = delete;
  IdValue& operator=(const IdValue&) = delete;

  bool IsId() const { return kind_ != 0; }
  // Ids of one value are equal; what is no id equals nothing.
  bool operator==(const IdValue& other) const {
    return IsId() && kind_ == other.kind_ && text_ == other.text_;
  }
  // The same for equal values; 0 for what is no id.
  std::size_t Hash() const;

 private:
  char kind_ = 0;  // 's' for a string, 'n' for an integer
  std::string_view text_;
  std::string decoded_;
};

// Whether `text`, blanks around it aside, is an id a request may have: a
// JSON string, or an integer that 64 bits hold (signed or not).
bool IsId(std::string_view text);

// The same for ids of one value (IdValue::Hash); that of no id is 0.
std::size_t IdHash(std::string_view id);

}  // namespace tavro::mcp
