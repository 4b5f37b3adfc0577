#include "json/json_check.h"

#include <array>
#include <cstddef>
#include <string>

#include "base/ascii.h"
#include "base/utf8_rune.h"
#include "json/document.h"

namespace tavro::json {

namespace {

using ascii::IsDigit;

// The bytes that end a run of plain bytes in a string: its closing quote,
// an escape, and the control characters that must be escaped.
constexpr std::array<bool, 256> kStringStops = [] {
  std::array<bool, 256> stops{};
  for (int c = 0; c < 0x20; ++c) stops[c] = true;
  stops['"'] = stops['\\'] = true;
  return stops;
}();

// kStringStops with the bytes that start a UTF-8 sequence past ASCII, or
// are bad: where a string is read rune by rune.
constexpr std::array<bool, 256> kUTF8StringStops = [] {
  std::array<bool, 256> stops = kStringStops;
  for (int c = 0x80; c < 0x100; ++c) stops[c] = true;
  return stops;
}();

class Checker {
 public:
  // With `utf8`, a string must hold UTF-8 only.
  Checker(std::string_view text, bool utf8)
      : text_(text), stops_(utf8 ? kUTF8StringStops : kStringStops) {}

  // Why Check failed.
  JSONFault Fault() const { return fault_; }

  // One value after another as the nesting asks for them, with no call
  // deeper for a nested one.
  bool Check() {
    bool want_value = true;
    while (true) {
      Blanks();
      if (want_value) {
        if (!Value(want_value)) return false;
      } else if (nesting_.empty()) {
        return pos_ == text_.size();
      } else if (!Next(want_value)) {
        return false;
      }
    }
  }

 private:
  bool At(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool Take(char c) {
    if (!At(c)) return false;
    ++pos_;
    return true;
  }
  void Blanks() {
    while (pos_ < text_.size() && IsJSONBlank(text_[pos_])) ++pos_;
  }
  std::size_t Digits() {
    const std::size_t from = pos_;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    return pos_ - from;
  }

  // A scalar, or the opening of an array or object; a value is still
  // wanted after an opening, unless it closes at once. As in Parse, only an
  // array or object that holds something counts towards the depth, and it
  // may not reach kMaxDepth: an empty one may be a level deeper.
  bool Value(bool& want_value) {
    if (!At('[') && !At('{')) {
      want_value = false;
      return Scalar();
    }
    const char open = text_[pos_++];
    Blanks();
    if (Take(open == '[' ? ']' : '}')) {
      want_value = false;
      return true;
    }
    if (nesting_.size() + 1 == kMaxDepth) return Failed(JSONFault::kTooDeep);
    nesting_.push_back(open);
    return open == '[' || Key();
  }

  // After a value inside an array or object: a comma before the next, or the
  // closing bracket.
  bool Next(bool& want_value) {
    const bool object = nesting_.back() == '{';
    if (Take(',')) {
      want_value = true;
      return !object || Key();
    }
    if (!Take(object ? '}' : ']')) return false;
    nesting_.pop_back();
    return true;
  }

  // A member's key and its colon.
  bool Key() {
    Blanks();
    if (!At('"') || !String()) return false;
    Blanks();
    return Take(':');
  }

  bool Scalar() {
    if (pos_ == text_.size()) return false;
    const char c = text_[pos_];
    if (c == '"') return String();
    if (c == '-' || IsDigit(c)) return Number();
    return Word("true") || Word("false") || Word("null");
  }

  bool String() {
    ++pos_;
    while (true) {
      while (pos_ < text_.size() && !stops_[static_cast<unsigned char>(text_[pos_])]) ++pos_;
      if (pos_ == text_.size()) return false;
      if (static_cast<unsigned char>(text_[pos_]) >= 0x80) {
        const Rune r = DecodeMultibyteRune(text_.substr(pos_));
        if (r.size == 1 && r.value == kReplacementChar) return Failed(JSONFault::kNotUTF8);
        pos_ += r.size;
        continue;
      }
      const char c = text_[pos_++];
      if (c == '"') return true;
      if (c != '\\' || pos_ == text_.size()) return false;
      const char escaped = text_[pos_++];
      if (escaped == 'u') {
        for (int i = 0; i < 4; ++i, ++pos_)
          if (pos_ == text_.size() || !ascii::IsHex(text_[pos_])) return false;
      } else if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos) {
        return false;
      }
    }
  }

  bool Number() {
    Take('-');
    if (!Take('0') && Digits() == 0) return false;
    if (Take('.') && Digits() == 0) return false;
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (Digits() == 0) return false;
    }
    return true;
  }

  bool Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool Failed(JSONFault fault) {
    fault_ = fault;
    return false;
  }

  std::string_view text_;
  const std::array<bool, 256>& stops_;
  std::size_t pos_ = 0;
  std::string nesting_;  // the brackets open, innermost last
  JSONFault fault_ = JSONFault::kNotJSON;
};

}  // namespace

bool IsJSON(std::string_view text) { return Checker(text, false).Check(); }

JSONFault CheckJSONText(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) return JSONFault::kByteOrderMark;
  Checker checker(text, true);
  return checker.Check() ? JSONFault::kNone : checker.Fault();
}

}  // namespace tavro::json
