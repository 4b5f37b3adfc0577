// The ASCII character classes that parsers of wire formats, addresses and
// command lines test bytes against. Only ASCII counts: the locale's <cctype>
// would let other bytes in, and takes an int that a negative char breaks.
#pragma once

namespace tavro::ascii {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAlnum(char c) { return IsAlpha(c) || IsDigit(c); }
constexpr bool IsHex(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace tavro::ascii
