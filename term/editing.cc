/*
 * Text helpers for the editors. Insertable turns UTF-8 text into runes a field accepts. WordStart
 * and WordEnd move a position past blanks and then past one run of non-blanks. Only a space and a
 * line break count as blanks.
 */
#include "term/editing.h"

#include "term/text.h"

namespace tavro::term {

namespace {

bool IsBlank(char32_t r) { return r == U' ' || r == U'\n'; }

}  // namespace

std::u32string Insertable(std::string_view text, bool multiline) {
  std::u32string out;
  const std::u32string runes = ToRunes(text);
  for (std::size_t i = 0; i < runes.size(); ++i) {
    char32_t r = runes[i];
    if (r == U'\r') {
      // "\r\n" is one break: the '\r' is skipped and the '\n' after it is handled next. A lone
      // '\r' becomes '\n'.
      if (i + 1 < runes.size() && runes[i + 1] == U'\n') continue;
      r = U'\n';
    }
    if (r == U'\n') {
      out += multiline ? U'\n' : U' ';
    } else if (r == U'\t') {
      out += U"    ";
    } else if (!IsControl(r) && !IsFormat(r)) {
      out += r;
    }
  }
  return out;
}

// In "ab  cd", pos 6 gives 4, and pos 4 skips the two blanks and then "ab" to give 0.
std::size_t WordStart(std::u32string_view s, std::size_t pos) {
  while (pos > 0 && IsBlank(s[pos - 1])) --pos;
  while (pos > 0 && !IsBlank(s[pos - 1])) --pos;
  return pos;
}

std::size_t WordEnd(std::u32string_view s, std::size_t pos) {
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
  while (pos < s.size() && !IsBlank(s[pos])) ++pos;
  return pos;
}

}  // namespace tavro::term
