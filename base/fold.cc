#include "base/fold.h"

#include <utf8proc.h>

#include "base/utf8_rune.h"

namespace tavro {

namespace {

constexpr char32_t kSharpS = 0xDF;
constexpr char32_t kCapitalDottedI = 0x130;
constexpr char32_t kSmallDotlessI = 0x131;

char32_t Lower(char32_t c) {
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

// utf8proc gives the sharp s the capital sharp s as its upper case, which
// Unicode's simple mapping does not; "ß" must stay "ß" in an upper-cased code.
char32_t Upper(char32_t c) {
  if (c == kSharpS) return c;
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
}

template <class Map>
std::string MapRunes(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const Rune r = DecodeRune(s);
    AppendRune(out, map(r.value));
    s.remove_prefix(r.size);
  }
  return out;
}

bool IsSpace(char32_t c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Where the last letter of non-empty `s` begins: no letter is longer than
// four bytes.
std::size_t LastRuneStart(std::string_view s) {
  std::size_t start = s.size() - 1;
  while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
    --start;
  return start;
}

}  // namespace

char32_t SimpleFold(char32_t c) {
  if (c == kCapitalDottedI || c == kSmallDotlessI) return c;
  // Through the upper case first, so that variants such as the long s, the
  // final sigma or the Kelvin sign land where their plain letter does.
  return Lower(Upper(c));
}

bool EqualFold(std::string_view a, std::string_view b) {
  while (!a.empty() && !b.empty()) {
    const Rune ra = DecodeRune(a);
    const Rune rb = DecodeRune(b);
    if (ra.value != rb.value && SimpleFold(ra.value) != SimpleFold(rb.value)) return false;
    a.remove_prefix(ra.size);
    b.remove_prefix(rb.size);
  }
  return a.empty() && b.empty();
}

std::string ToLower(std::string_view s) { return MapRunes(s, Lower); }
std::string ToUpper(std::string_view s) { return MapRunes(s, Upper); }

bool ContainsLower(std::string_view text, std::string_view part) {
  return ToLower(text).find(ToLower(part)) != std::string::npos;
}

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty()) {
    const Rune r = DecodeRune(s);
    if (!IsSpace(r.value)) break;
    s.remove_prefix(r.size);
  }
  while (!s.empty()) {
    const std::size_t start = LastRuneStart(s);
    const Rune r = DecodeRune(s.substr(start));
    // A bad byte decodes shorter than what is left, and is no white space.
    if (start + r.size != s.size() || !IsSpace(r.value)) break;
    s.remove_suffix(r.size);
  }
  return s;
}

}  // namespace tavro
