// Decoding one UTF-8 sequence the way the service's runtime does: anything
// that is not a shortest-form encoding of a scalar value counts as a single
// bad byte, so callers that replace bad input replace it byte by byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavro {

inline constexpr char32_t kReplacementChar = 0xFFFD;

struct Rune {
  char32_t value;  // kReplacementChar for a bad byte
  int size;        // bytes consumed: 1 for a bad byte, 0 only for empty input
};

// DecodeRune's work past an ASCII byte: a longer sequence, a bad byte or
// empty input.
Rune DecodeMultibyteRune(std::string_view s);

// Decodes the sequence at the start of `s`. ASCII, which is most of what is
// walked rune by rune (measured, drawn, escaped), is decoded without a call.
inline Rune DecodeRune(std::string_view s) {
  if (!s.empty() && static_cast<unsigned char>(s[0]) < 0x80) return {static_cast<char32_t>(s[0]), 1};
  return DecodeMultibyteRune(s);
}

void AppendRune(std::string& out, char32_t r);

// Calls `f(rune, at)` for each rune of `s` in order, `at` being its byte
// offset.
template <class F>
void ForEachRune(std::string_view s, F f) {
  for (std::size_t i = 0; i < s.size();) {
    const Rune r = DecodeRune(s.substr(i));
    f(r, i);
    i += r.size;
  }
}

// True when `s` is the start of a sequence that more bytes would complete:
// a reader of pieces waits for them rather than take the start for bad bytes.
bool IsCutRune(std::string_view s);

// True when `s` holds no bad byte.
bool IsValidUtf8(std::string_view s);

// `s` with each bad byte replaced by U+FFFD.
std::string ReplaceInvalidUtf8(std::string_view s);

}  // namespace tavro
