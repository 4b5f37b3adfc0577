// Case folding, casing and trimming of typed names. ICU's simple case
// folding is the independent oracle for the folding of every code point.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/fold.h"
#include "base/utf8_rune.h"

namespace tavro {
namespace {

char32_t IcuFold(char32_t c) {
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

// The two folds need not pick the same letter for a class (Cherokee folds
// to its capitals in ICU), but they must put the same letters together:
// each keeps the other's classes whole.
TEST(SimpleFold, SplitsEveryCodePointIntoTheClassesOfIcu) {
  std::vector<char32_t> wrong;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const char32_t mine = SimpleFold(c);
    const char32_t icu = IcuFold(c);
    if (IcuFold(mine) != icu || SimpleFold(icu) != mine) wrong.push_back(c);
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " code points differ, the first U+" << std::hex
                             << (wrong.empty() ? 0u : static_cast<unsigned>(wrong[0]));
}

std::string Text(char32_t c) {
  std::string s;
  AppendRune(s, c);
  return s;
}

TEST(Casing, MapsEveryCodePointAsIcuDoes) {
  std::vector<char32_t> wrong;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (ToUpper(Text(c)) != Text(static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)))) ||
        ToLower(Text(c)) != Text(static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)))))
      wrong.push_back(c);
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " code points differ, the first U+" << std::hex
                             << (wrong.empty() ? 0u : static_cast<unsigned>(wrong[0]));
}

TEST(EqualFold, Cases) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"abc", "ABC", true},
      {"abc", "ab", false},
      {"ab", "abc", false},
      {"I", "i", true},
      {"I", "ı", false},  // dotless small i
      {"i", "İ", false},  // dotted capital I
      {"ı", "İ", false},
      {"İ", "İ", true},
      {"ı", "ı", true},
      {"ß", "ẞ", true},    // capital sharp s
      {"ß", "ss", false},  // never one letter into two
      {"STRASSE", "straße", false},
      {"ΣΑΣ", "σας", true},   // final sigma
      {"\u212A", "k", true},  // Kelvin sign
      {"ſ", "S", true},       // long s
      {"ǅ", "ǆ", true},       // title case
      {"Ğüş", "ğÜŞ", true},
      {"\xff", "\xfe", true},  // both read as U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(EqualFold(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

// The names of wire formats fold ASCII letters alone: a letter of another
// script never passes for one, however the Unicode fold would take it.
TEST(AsciiEqualFold, Cases) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"Content-Length", "content-LENGTH", true},
      {"HTTPS://", "https://", true},
      {"gzip", "gzi", false},
      {"@[\\]^", "`{|}~", false},  // one bit apart, as the letters are
      {"\u212A", "k", false},        // Kelvin sign
      {"ſ", "s", false},              // long s
      {"Ğ", "ğ", false},
      {"\xff", "\xfe", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ascii::EqualFold(c.a, c.b), c.equal) << c.a << " / " << c.b;
  static_assert(ascii::ToLower('Q') == 'q' && ascii::ToLower('[') == '[');
}

TEST(Casing, MapsEachLetterAlone) {
  struct Case {
    const char* in;
    const char* upper;
    const char* lower;
  } cases[] = {
      {"abc-12", "ABC-12", "abc-12"},
      {"straße", "STRAßE", "straße"},
      {"ıi", "II", "ıi"},
      {"İI", "İI", "ii"},
      {"ǅ", "Ǆ", "ǆ"},
      {"Yarın", "YARIN", "yarın"},
      {"a\xff", "A\uFFFD", "a\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUpper(c.in), c.upper) << c.in;
    EXPECT_EQ(ToLower(c.in), c.lower) << c.in;
  }
}

TEST(ContainsLower, Cases) {
  EXPECT_TRUE(ContainsLower("Ada Lovelace", "LOVE"));
  EXPECT_TRUE(ContainsLower("AYŞE IŞık", "ayşe işık"));
  // Lower-casing "I" gives "i", so a dotless ı typed by hand misses it.
  EXPECT_FALSE(ContainsLower("Ayşe Işık", "ışık"));
  EXPECT_TRUE(ContainsLower("anything", ""));
  EXPECT_FALSE(ContainsLower("Ada", "Adam"));
}

TEST(TrimSpace, RemovesUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {" \t\n ", ""},
      {"  a b  ", "a b"},
      {"\u00A0x\u3000", "x"},
      {"\u2003x\u2028\u0085", "x"},
      {"x\u200B", "x\u200B"},  // zero-width space is not white space
      {"é ", "é"},
      {"\xff ", "\xff"},
      {" é\x80", "é\x80"},  // a stray continuation byte at the end
  };
  for (const auto& c : cases) EXPECT_EQ(TrimSpace(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tavro
