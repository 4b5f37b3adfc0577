/*
 * Both functions share one rune-by-rune pass; they differ only in whether tab and line feed are
 * kept.
 */
#include "cmd/tavro/safe_text.h"

#include "api/utf8_rune.h"

namespace tavro::cmd {

namespace {

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::string Neutralise(std::string_view text, bool multi_line) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Rune r = DecodeRune(text);
    text.remove_prefix(r.size);
    const char32_t c = r.value;
    if (!IsControl(c)) {
      AppendRune(out, c);
    } else if (c == '\r' && !text.empty() && text.front() == '\n') {
      // The line end that follows stands for both.
    } else if (c == '\n' || c == '\t' || c == '\r') {
      // A CR without a following LF becomes a blank in both modes, so it cannot return the cursor
      // over printed text; in SafeText "a\r\nb" keeps just the LF.
      out += multi_line && c != '\r' ? static_cast<char>(c) : ' ';
    } else {
      AppendRune(out, kReplacementChar);
    }
  }
  return out;
}

}  // namespace

std::string SafeLine(std::string_view text) { return Neutralise(text, false); }
std::string SafeText(std::string_view text) { return Neutralise(text, true); }

}  // namespace tavro::cmd
