/*
 * Encodes bytes into the standard base64 alphabet with "=" padding and decodes such text back,
 * rejecting any byte outside the alphabet and any misplaced padding. Decoding reads values from a
 * table built at compile time from the same alphabet.
 */
#include "base/base64.h"

#include <array>

namespace tavro {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps each byte to its 6-bit value, or -1 for bytes outside the alphabet; the cast through
// unsigned char keeps bytes above 127 from indexing below zero.
constexpr std::array<signed char, 256> kValues = [] {
  std::array<signed char, 256> v{};
  v.fill(-1);
  for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  return v;
}();

}  // namespace

std::string EncodeBase64(std::string_view data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    unsigned n = static_cast<unsigned char>(data[i]) << 16 |
                 static_cast<unsigned char>(data[i + 1]) << 8 | static_cast<unsigned char>(data[i + 2]);
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  // A tail of one byte gives two symbols and "==", a tail of two gives three symbols and "="; the
  // missing low bits are zero.
  if (std::size_t rest = data.size() - i; rest > 0) {
    unsigned n = static_cast<unsigned char>(data[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

Result<std::string> DecodeBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  unsigned group = 0;  // bits gathered so far
  int count = 0;       // symbols in the current quantum
  int padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') continue;
    auto bad = [&] { return Fail("illegal base64 data at input byte " + std::to_string(i)); };
    if (c == '=') {
      // Padding may only follow two or three symbols of a quantum and may not carry it past four;
      // any symbol after padding fails below.
      if (count < 2) return bad();
      ++padding;
      if (count + padding > 4) return bad();
      continue;
    }
    int v = kValues[static_cast<unsigned char>(c)];
    if (v < 0 || padding > 0) return bad();
    group = group << 6 | static_cast<unsigned>(v);
    if (++count == 4) {
      out += static_cast<char>(group >> 16);
      out += static_cast<char>(group >> 8);
      out += static_cast<char>(group);
      group = 0;
      count = 0;
    }
  }
  // A partial quantum must be completed by padding: two symbols and "==" yield one byte, three and
  // "=" yield two, after shifting group so its bits sit where a full quantum's would.
  if (count == 0 && padding == 0) return out;
  if (count + padding != 4) return Fail("illegal base64 data at input byte " + std::to_string(text.size()));
  group <<= 6 * padding;
  out += static_cast<char>(group >> 16);
  if (count == 3) out += static_cast<char>(group >> 8);
  return out;
}

}  // namespace tavro
