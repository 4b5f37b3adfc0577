// The ASCII character classes that parsers of wire formats, addresses and
// command lines test bytes against, and the case folding of the names they
// read (header names, schemes, host names). Only ASCII counts: the locale's
// <cctype> would let other bytes in, and takes an int that a negative char
// breaks; the Unicode fold of base/fold.h is for what users type, and would
// let letters of other scripts pass for ASCII ones.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavro::ascii {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAlnum(char c) { return IsAlpha(c) || IsDigit(c); }
constexpr bool IsHex(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// `c` with an upper-case ASCII letter made lower-case; every other byte as it is.
constexpr char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `a` and `b` are equal once their ASCII letters are lower-cased;
// other bytes must be the same.
constexpr bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ToLower(a[i]) != ToLower(b[i])) return false;
  return true;
}

}  // namespace tavro::ascii
