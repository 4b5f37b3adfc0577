#include "json/unescape.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/utf8_rune.h"

namespace tavro::json {

namespace {

int HexValue(char c) {
  if (ascii::IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What the escape of `c` other than "\u" stands for, or 0 when there is no
// such escape.
char ShortEscaped(char c) {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
  }
}

// Whether a string may hold `text` as it is: no quote, no control character.
bool IsUnescapedText(std::string_view text) {
  return std::ranges::none_of(
      text, [](char c) { return c == '"' || static_cast<unsigned char>(c) < 0x20; });
}

// The character of the "\u" escape at `at` in `s`, with the low surrogate
// escape after it when it is a pair; the character and how many bytes it
// was written in, or -1 for a bad escape.
struct Escaped {
  long rune;
  std::size_t size;
};
Escaped UnitAt(std::string_view s, std::size_t at, LoneSurrogate lone) {
  const long unit = EscapedUnit(s, at);
  if (unit < 0) return {-1, 0};
  if (IsHighSurrogate(unit)) {
    const long low = EscapedUnit(s, at + 6);
    if (IsLowSurrogate(low)) return {0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), 12};
  }
  const bool alone = IsHighSurrogate(unit) || IsLowSurrogate(unit);
  return {alone && lone == LoneSurrogate::kReplaced ? long{kReplacementChar} : unit, 6};
}

// Appends what the escape at `at` in `s` stands for; the position past it,
// or 0 for a bad escape.
std::size_t AppendEscape(std::string& out, std::string_view s, std::size_t at,
                         LoneSurrogate lone) {
  if (at + 1 >= s.size()) return 0;
  if (s[at + 1] != 'u') {
    const char c = ShortEscaped(s[at + 1]);
    if (c == 0) return 0;
    out += c;
    return at + 2;
  }
  const Escaped escaped = UnitAt(s, at, lone);
  if (escaped.rune < 0) return 0;
  AppendRune(out, static_cast<char32_t>(escaped.rune));
  return at + escaped.size;
}

}  // namespace

long EscapedUnit(std::string_view s, std::size_t at) {
  if (at + 6 > s.size() || s[at] != '\\' || s[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = at + 2; k < at + 6; ++k) {
    const int h = HexValue(s[k]);
    if (h < 0) return -1;
    unit = unit * 16 + h;
  }
  return unit;
}

bool AppendUnescaped(std::string& out, std::string_view inner, LoneSurrogate lone) {
  // The text between escapes, most of a string, is checked and copied a
  // run at a time.
  for (std::size_t at = 0; at < inner.size();) {
    const std::size_t escape = std::min(inner.find('\\', at), inner.size());
    const std::string_view run = inner.substr(at, escape - at);
    if (!IsUnescapedText(run)) return false;
    out += run;
    if (escape == inner.size()) break;
    at = AppendEscape(out, inner, escape, lone);
    if (at == 0) return false;
  }
  return true;
}

}  // namespace tavro::json
