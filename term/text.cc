#include "term/text.h"

#include <utf8proc.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "base/safe_text.h"
#include "base/utf8_rune.h"

namespace tavro::term {

namespace {

// A frame of a large window measures thousands of characters, most of them
// ASCII or the same few others (box lines, letters of the user's language),
// so what the Unicode tables say of a character of the Basic Multilingual
// Plane is kept after the first look: bit 4 set once known, bit 3 for a
// control character, bit 2 for a format character, bits 0-1 the width.
// Threads that look at once at worst compute the same byte twice.
std::array<std::atomic<std::uint8_t>, 0x10000> known_runes;

constexpr std::uint8_t kKnown = 16;
constexpr std::uint8_t kControl = 8;
constexpr std::uint8_t kFormat = 4;

std::uint8_t Lookup(char32_t r) {
  const bool control = IsNeutralised(r);
  const bool format = utf8proc_category(static_cast<utf8proc_int32_t>(r)) == UTF8PROC_CATEGORY_CF;
  const int width = format ? 0 : utf8proc_charwidth(static_cast<utf8proc_int32_t>(r));
  return static_cast<std::uint8_t>((control ? kControl : 0) | (format ? kFormat : 0) | (width & 3));
}

std::uint8_t Properties(char32_t r) {
  if (r >= known_runes.size()) return Lookup(r);
  std::uint8_t p = known_runes[r].load(std::memory_order_relaxed);
  if (!(p & kKnown)) {
    p = Lookup(r) | kKnown;
    known_runes[r].store(p, std::memory_order_relaxed);
  }
  return p;
}

}  // namespace

bool IsControl(char32_t r) {
  if (r < 0x80) return r < 0x20 || r == 0x7F;
  if (r >= known_runes.size()) return IsNeutralised(r);
  return Properties(r) & kControl;
}

bool IsFormat(char32_t r) {
  if (r < 0xAD) return false;  // the first format character is the soft hyphen
  return r <= 0x10FFFF && (Properties(r) & kFormat);
}

int RuneWidth(char32_t r) {
  if (r < 0x80) return 1;
  if (r > 0x10FFFF) return 0;  // no character: nothing that decodes text yields one
  const std::uint8_t p = Properties(r);
  return (p & kControl) ? 1 : p & 3;  // a control is drawn as its one-cell stand-in
}

int DisplayWidth(std::u32string_view runes) {
  int w = 0;
  for (char32_t r : runes) w += RuneWidth(r);
  return w;
}

int DisplayWidth(std::string_view s) {
  int w = 0;
  ForEachRune(s, [&w](Rune r, std::size_t) { w += RuneWidth(r.value); });
  return w;
}

std::u32string ToRunes(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  ForEachRune(s, [&out](Rune r, std::size_t) { out += r.value; });
  return out;
}

std::string FromRunes(std::u32string_view runes) {
  std::string out;
  out.reserve(runes.size());
  for (char32_t r : runes) AppendRune(out, r);
  return out;
}

std::string Sanitize(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  ForEachRune(s, [&](Rune r, std::size_t at) {
    // A carriage return before a line feed is one line end, one blank.
    if (r.value == U'\r' && s.substr(at + 1).starts_with('\n')) return;
    if (IsControl(r.value))
      AppendRune(out, ControlStandIn(r.value));
    else if (r.value == kReplacementChar && r.size == 1)
      AppendRune(out, kPlaceholder);
    else if (!IsFormat(r.value))
      out.append(s, at, r.size);
  });
  return out;
}

std::string Truncate(std::string_view s, int width, std::string_view tail) {
  if (DisplayWidth(s) <= width) return std::string(s);
  if (width <= 0) return {};
  int tail_width = DisplayWidth(tail);
  if (tail_width > width) tail_width = 0, tail = {};
  const int room = width - tail_width;
  std::string out;
  int used = 0;
  for (std::size_t i = 0; i < s.size();) {
    Rune r = DecodeRune(s.substr(i));
    const int w = RuneWidth(r.value);
    if (used + w > room) break;
    used += w;
    out.append(s, i, r.size);
    i += r.size;
  }
  out += tail;
  return out;
}

std::string ExpandTabs(std::string_view line, int tab_width) {
  if (line.find('\t') == std::string_view::npos) return std::string(line);
  std::string out;
  int column = 0;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == '\t') {
      const int n = tab_width - column % tab_width;
      out.append(static_cast<std::size_t>(n), ' ');
      column += n;
      ++i;
      continue;
    }
    Rune r = DecodeRune(line.substr(i));
    out.append(line, i, r.size);
    column += RuneWidth(r.value);
    i += r.size;
  }
  return out;
}

std::vector<std::string> SplitLines(std::string_view s) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = s.find('\n', start);
    std::string_view line = s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(Sanitize(ExpandTabs(line)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

namespace {

// Greedy word wrap of one line that holds no line break.
void WrapLine(std::u32string_view line, int width, std::vector<std::string>& out) {
  std::u32string current;
  int current_width = 0;
  std::u32string_view pending_blanks;  // blanks between the line so far and the next word
  bool at_start = true;                // leading blanks of the paragraph are kept
  std::size_t i = 0;
  auto flush = [&] {
    out.push_back(FromRunes(current));
    current.clear();
    current_width = 0;
  };
  while (i < line.size()) {
    std::size_t j = i;
    if (line[i] == U' ') {
      while (j < line.size() && line[j] == U' ') ++j;
      pending_blanks = line.substr(i, j - i);
      i = j;
      continue;
    }
    while (j < line.size() && line[j] != U' ') ++j;
    std::u32string_view word = line.substr(i, j - i);
    const int word_width = DisplayWidth(word);
    const int blanks = static_cast<int>(pending_blanks.size());
    if (at_start || current_width + blanks + word_width <= width) {
      if (current_width + blanks <= width) {
        current += pending_blanks;
        current_width += blanks;
      }
    } else {
      flush();
    }
    at_start = false;
    pending_blanks = {};
    // Characters of the word go on while they fit; a word longer than a
    // whole line is broken wherever the line is full.
    for (char32_t r : word) {
      const int w = RuneWidth(r);
      if (current_width + w > width && current_width > 0) flush();
      current += r;
      current_width += w;
    }
    i = j;
  }
  if (at_start) current += pending_blanks.substr(0, static_cast<std::size_t>(width));  // blanks only
  out.push_back(FromRunes(current));
}

}  // namespace

std::vector<std::string> Wrap(std::string_view s, int width) {
  if (width < 1) width = 1;
  std::vector<std::string> out;
  for (const std::string& line : SplitLines(s)) WrapLine(ToRunes(line), width, out);
  return out;
}

}  // namespace tavro::term
