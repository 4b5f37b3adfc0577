#include <gtest/gtest.h>

#include <string>

#include "base/utf8_rune.h"

namespace tavro {
namespace {

// A reader of pieces waits only for what more bytes could make a scalar
// value of; a start that no continuation can mend is bad at once.
TEST(Utf8Rune, ACutRuneIsOnlyAStartThatMoreBytesComplete) {
  struct Case {
    std::string bytes;
    bool cut;
  };
  const Case cases[] = {
      {"", false},
      {"a", false},
      {"\xc3", true},                 // é's first byte
      {"\xc3\xa9", false},            // whole
      {"\xe2\x82", true},             // € less its last byte
      {"\xf0\x9f\x98", true},         // an emoji less its last byte
      {"\xf0\x9f\x98\x80", false},    // whole
      {"\xc0", false},                // never a shortest form
      {"\xc1", false},
      {"\xf5", false},                // beyond U+10FFFF
      {"\xe0\x80", false},            // overlong
      {"\xed\xa0", false},            // a surrogate
      {"\xf0\x80", false},            // overlong
      {"\xf4\x90", false},            // beyond U+10FFFF
      {"\xe2" "a", false},            // not a continuation
      {"\x80", false},                // a continuation with no start
  };
  for (const Case& c : cases) {
    std::string shown;
    for (unsigned char b : c.bytes) shown += " " + std::to_string(b);
    EXPECT_EQ(IsCutRune(c.bytes), c.cut) << shown;
  }
}

}  // namespace
}  // namespace tavro
