#include "tests/support/terminal_text.h"

#include <cstddef>

namespace tavro::testing {

namespace {

// A scalar value decoded from `text` at `at` and the bytes it took; none
// taken when the byte there starts no shortest-form sequence of a scalar
// value. The bounds of each continuation byte follow the table of well-formed
// sequences, which leaves out overlong forms, surrogates and values past
// U+10FFFF.
struct Decoded {
  char32_t value = 0;
  std::size_t size = 0;
};

Decoded DecodeStrictly(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t size = 0;
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3, value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4, value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  if (text.size() - at < size) return {};
  for (std::size_t i = 1; i < size; ++i) {
    const unsigned char b = byte(i);
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return {};
    value = value << 6 | (b & 0x3F);
  }
  return {value, size};
}

bool ActsOnATerminal(char32_t c, bool tab_allowed) {
  if (c == '\n' || (c == '\t' && tab_allowed)) return false;
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The default-ignorable format characters but the joiners, the
// bidirectional marks and the variation selectors.
bool DrawsAsNothing(char32_t c) {
  return c == 0xAD || c == 0x180E || c == 0x200B || (c >= 0x2060 && c <= 0x2065) ||
         (c >= 0x206A && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFF8) ||
         (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
         (c >= 0xE0000 && c <= 0xE0FFF && !(c >= 0xE0100 && c <= 0xE01EF));
}

}  // namespace

std::string FirstUnsafe(std::string_view text, bool tab_allowed) {
  for (std::size_t at = 0; at < text.size();) {
    const Decoded d = DecodeStrictly(text, at);
    if (d.size == 0)
      return "byte " + std::to_string(static_cast<unsigned char>(text[at])) + " at " +
             std::to_string(at);
    if (ActsOnATerminal(d.value, tab_allowed) || DrawsAsNothing(d.value))
      return "U+" + std::to_string(static_cast<unsigned>(d.value)) + " at " + std::to_string(at);
    at += d.size;
  }
  return "";
}

std::string LineForgedWithout(std::string_view text, std::string_view forged,
                              std::string_view with) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (line.find(forged) != std::string_view::npos && line.find(with) == std::string_view::npos)
      return std::string(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return "";
}

}  // namespace tavro::testing
