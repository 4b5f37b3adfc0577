/*
 * Decodes and encodes UTF-8 one sequence at a time. The lead byte fixes the length and the range
 * allowed for the second byte; a byte that does not start a well-formed shortest sequence decodes
 * as U+FFFD of size 1. IsCutRune applies the same ranges to an unfinished tail.
 */
#include "base/utf8_rune.h"

namespace tavro {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

Rune DecodeMultibyteRune(std::string_view s) {
  if (s.empty()) return {kReplacementChar, 0};
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1};
  constexpr Rune kBad{kReplacementChar, 1};
  int size;
  char32_t value;
  // Bounds on the second byte exclude overlong forms, surrogates and values
  // past U+10FFFF in one test.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    size = 2;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    size = 3;
    value = b0 & 0x0F;
    // E0 followed by a byte below A0 would encode below U+0800, and ED followed by one above 9F a
    // surrogate.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    size = 4;
    value = b0 & 0x07;
    // F0 followed by a byte below 90 would encode below U+10000, and F4 followed by one above 8F
    // past U+10FFFF.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // C0, C1, continuation bytes and F5 upward start no sequence.
    return kBad;
  }
  // A sequence cut by the end of input counts as a bad byte here.
  if (s.size() < static_cast<std::size_t>(size)) return kBad;
  const auto b1 = static_cast<unsigned char>(s[1]);
  if (b1 < lo || b1 > hi) return kBad;
  // E2 82 AC builds 2, then 0x82, then 0x20AC, of size 3.
  value = (value << 6) | (b1 & 0x3F);
  for (int i = 2; i < size; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (!IsContinuation(b)) return kBad;
    value = (value << 6) | (b & 0x3F);
  }
  return {value, size};
}

void AppendRune(std::string& out, char32_t r) {
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

std::string ReplaceInvalidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  std::size_t i = 0;
  while (i < s.size()) {
    Rune r = DecodeRune(s.substr(i));
    // A U+FFFD present in the input decodes with size 3 and is copied as is.
    if (r.value == kReplacementChar && r.size == 1)
      AppendRune(out, kReplacementChar);
    else
      out.append(s, i, r.size);
    i += r.size;
  }
  return out;
}

bool IsValidUtf8(std::string_view s) {
  while (!s.empty()) {
    Rune r = DecodeRune(s);
    if (r.value == kReplacementChar && r.size == 1) return false;
    s.remove_prefix(r.size);
  }
  return true;
}

bool IsCutRune(std::string_view s) {
  if (s.empty()) return false;
  const auto lead = static_cast<unsigned char>(s.front());
  const std::size_t need = lead >= 0xF0 && lead <= 0xF4   ? 4
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xC2 && lead <= 0xDF ? 2
                                                          : 0;
  // A byte that starts no sequence has need 0, so it is never cut.
  if (s.size() >= need) return false;
  // E2 82 is cut; E0 9F is not, since that second byte only fits an overlong form.
  for (std::size_t i = 1; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    unsigned char lo = 0x80, hi = 0xBF;
    if (i == 1) {
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;
    }
    if (c < lo || c > hi) return false;
  }
  return true;
}

}  // namespace tavro
