#include "base/safe_text.h"

#include "base/utf8_rune.h"

namespace tavro {

bool IsNeutralised(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  return c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || IsInvisible(c);
}

bool IsInvisible(char32_t c) {
  // Every character of every table cell passes here: the letters of most
  // names are below the first of these.
  if (c < 0xAD) return false;
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kInvisible[] = {
      {0x00AD, 0x00AD},   {0x180E, 0x180E},   {0x200B, 0x200B},   {0x2060, 0x2065},
      {0x206A, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF0, 0xFFF8},   {0x1BCA0, 0x1BCA3},
      {0x1D173, 0x1D17A}, {0xE0000, 0xE00FF}, {0xE01F0, 0xE0FFF},
  };
  for (const Range& r : kInvisible)
    if (c <= r.last) return c >= r.first;
  return false;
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
