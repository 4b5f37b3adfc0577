#include "base/safe_text.h"

#include <utf8proc.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "base/utf8_rune.h"

namespace tavro {

bool IsNeutralised(char32_t c) {
  return IsControlOrReordering(c) || IsInvisible(c) || IsNoncharacter(c);
}

bool IsControlOrReordering(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  return c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

namespace {

// What names need: ZWNJ and ZWJ, the left-to-right, right-to-left and
// Arabic letter marks, and the variation selectors, which choose how a
// character is drawn.
bool IsKept(char32_t c) {
  return (c >= 0x200C && c <= 0x200F) || c == 0x061C || (c >= 0x180B && c <= 0x180D) ||
         c == 0x180F || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// The default-ignorable code points that Unicode keeps for later: utf8proc
// marks only those assigned.
bool IsReservedIgnorable(char32_t c) {
  return c == 0x2065 || (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0xE0000 && c <= 0xE0FFF);
}

bool LooksUpInvisible(char32_t c) {
  if (IsKept(c) || IsControlOrReordering(c)) return false;
  const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
  return p->ignorable || p->category == UTF8PROC_CATEGORY_CF ||
         (p->category == UTF8PROC_CATEGORY_CN && IsReservedIgnorable(c));
}

// Every character of every table cell passes here, so what the tables say
// of a character of the Basic Multilingual Plane is kept after the first
// look: bit 1 set once known, bit 0 for invisible. Threads that look at
// once at worst compute the same byte twice.
std::array<std::atomic<std::uint8_t>, 0x10000> known_invisible;

constexpr std::uint8_t kKnown = 2;

}  // namespace

bool IsInvisible(char32_t c) {
  // Below the Arabic block only these two are, as Unicode's tables have
  // it: text in the scripts before it (Latin, Greek, Cyrillic...) then
  // needs no lookup, and no loading of the library that answers one.
  if (c < 0x600) return c == 0xAD || c == 0x34F;
  if (c > 0x10FFFF) return false;
  if (c >= known_invisible.size()) return LooksUpInvisible(c);
  std::uint8_t seen = known_invisible[c].load(std::memory_order_relaxed);
  if (!(seen & kKnown)) {
    seen = static_cast<std::uint8_t>(kKnown | (LooksUpInvisible(c) ? 1 : 0));
    known_invisible[c].store(seen, std::memory_order_relaxed);
  }
  return seen & 1;
}

bool IsNoncharacter(char32_t c) {
  return (c >= 0xFDD0 && c <= 0xFDEF) || ((c & 0xFFFE) == 0xFFFE && c <= 0x10FFFF);
}

namespace {

// Appends `text` made safe to `out`. With `more`, text is still to come: a
// cut rune or carriage return at the end is left for it, and the number of
// bytes so left is returned.
std::size_t Neutralise(std::string_view text, bool multi_line, bool more, std::string& out) {
  out.reserve(out.size() + text.size());
  while (!text.empty()) {
    const char b = text.front();
    if (b >= 0x20 && b < 0x7F) {
      out += b;
      text.remove_prefix(1);
      continue;
    }
    if (more && (b == '\r' ? text.size() == 1 : IsCutRune(text))) return text.size();
    const Rune r = DecodeRune(text);
    text.remove_prefix(r.size);
    const char32_t c = r.value;
    if (!IsNeutralised(c)) {
      AppendRune(out, c);
    } else if (c == '\r' && !text.empty() && text.front() == '\n') {
      // The line end that follows stands for both.
    } else if (c == '\n' || c == '\t' || c == '\r') {
      out += multi_line && c != '\r' ? static_cast<char>(c) : ' ';
    } else {
      AppendRune(out, kReplacementChar);
    }
  }
  return 0;
}

}  // namespace

std::string SafeLine(std::string_view text) {
  std::string out;
  Neutralise(text, false, false, out);
  return out;
}

std::string SafeText(std::string_view text) {
  std::string out;
  Neutralise(text, true, false, out);
  return out;
}

io::Writer& SafeWriter::Verbatim() {
  Release();
  return next_;
}

void SafeWriter::Append(std::string_view text) {
  std::string joined;
  if (!held_.empty()) {
    joined = std::move(held_) + std::string(text);
    text = joined;
  }
  std::string out;
  const std::size_t left = Neutralise(text, true, true, out);
  held_.assign(text.substr(text.size() - left));
  Pass(out);
}

void SafeWriter::Drain() {
  Release();
  if (!next_.Flush()) RecordFailureOf(next_);
}

void SafeWriter::DrainSoFar() {
  if (!next_.FlushSoFar()) RecordFailureOf(next_);
}

void SafeWriter::Pass(std::string_view text) {
  if (text.empty()) return;
  next_ << text;
  if (next_.Failed()) RecordFailureOf(next_);
}

void SafeWriter::Release() {
  if (held_.empty()) return;
  std::string out;
  Neutralise(held_, true, false, out);
  held_.clear();
  Pass(out);
}

}  // namespace tavro
