// A JSON string decoded without the parser reads as the parser reads it,
// escape by escape and at the edges of the ranges of code units, and keeps
// a lone surrogate escape as its own bytes where it is told to.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "json/document.h"
#include "json/raw_json.h"
#include "json/unescape.h"

namespace tavro::json {
namespace {

// The string that the parser reads from `text`, or nothing when it reads
// none.
std::optional<std::string> ParsedString(const std::string& text) {
  auto doc = Parse(text);
  if (!doc || doc->root().kind() != Node::Kind::kString) return std::nullopt;
  return std::string(doc->root().GetString());
}

// The "\u" escape of `unit`, its hex digits in upper case.
std::string UnitEscape(long unit) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04lX", unit);
  return escape;
}

// Texts between the quotes of a string, of every escape and of the code
// units at the edges of the ranges that UTF-8 writes in one to three bytes
// and of the two halves of surrogate pairs: alone, before text and another
// escape, and two by two.
std::vector<std::string> EscapedTexts() {
  std::vector<std::string> texts;
  for (int c = 0; c < 256; ++c) {
    const std::string escape = "\\" + std::string(1, static_cast<char>(c));
    texts.insert(texts.end(), {escape, "a" + escape + "b", escape + "\\"});
  }
  const long edges[] = {0x0000, 0x001F, 0x0020, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF,
                        0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
  for (const long a : edges) {
    texts.insert(texts.end(), {UnitEscape(a), UnitEscape(a) + "x", UnitEscape(a) + "\\n",
                               UnitEscape(a) + "\\u12", UnitEscape(a) + "\\"});
    for (const long b : edges) texts.push_back(UnitEscape(a) + UnitEscape(b));
  }
  texts.insert(texts.end(), {
      // Hex digits of either case, and what is not four of them.
      R"(\u00e9\u00E9)", R"(\ud83d\ude00)", R"(\u)", R"(\u0)", R"(\u004)", R"(\u004g)",
      R"(\u+041)", R"(\u-041)", R"(\u 041)", R"(\u0041)", R"(\ud800\udc0)", R"(\ud800\udc0g)",
      R"(\ud800\u)", R"(\ud800\ud800\udc00)",
      // What a string may not hold as it is, and what it may.
      "a\x01", "\x1f", "\x7f", "a\"b", "\t", "\xC2\x80\xE2\x80\xA8",
      // Bytes that are not UTF-8 beside escapes, and a surrogate written
      // in UTF-8, which is no character either.
      "\xFF\\n", "\\\xFF", "\xE2\x82\\u0041", "\xFF\\ud800", "\xED\xA0\x80", "\xC3",
  });
  return texts;
}

TEST(JsonUnescape, ReadsEveryStringAsTheParserDoes) {
  for (const std::string& inner : EscapedTexts()) {
    const std::string text = '"' + inner + '"';
    EXPECT_EQ(StringValue(text), ParsedString(text)) << text;
  }
}

// A surrogate escape that is not half of a pair is U+FFFD where it is
// replaced, as the parser reads it, and its own three bytes where it is
// kept; a pair is one character either way, and bytes that are not UTF-8
// are left as they are. What is decoded is appended.
TEST(JsonUnescape, KeepsALoneSurrogateWhereToldTo) {
  struct Case {
    std::string inner, kept, replaced;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {R"(\ud800)", "\xED\xA0\x80", fffd},
      {R"(\uDBFF\u0041)", "\xED\xAF\xBF" "A", fffd + "A"},
      {R"(\udfff x)", "\xED\xBF\xBF x", fffd + " x"},
      {R"(\udc00\ud800)", "\xED\xB0\x80\xED\xA0\x80", fffd + fffd},
      {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {R"(\ud7ff\ue000)", "\xED\x9F\xBF\xEE\x80\x80", "\xED\x9F\xBF\xEE\x80\x80"},
      {"\xFF" R"(\n)", "\xFF\n", "\xFF\n"},
  };
  for (const Case& c : cases) {
    std::string kept = "was", replaced = "was";
    ASSERT_TRUE(AppendUnescaped(kept, c.inner, LoneSurrogate::kKept)) << c.inner;
    ASSERT_TRUE(AppendUnescaped(replaced, c.inner, LoneSurrogate::kReplaced)) << c.inner;
    EXPECT_EQ(kept, "was" + c.kept) << c.inner;
    EXPECT_EQ(replaced, "was" + c.replaced) << c.inner;
  }
  for (const std::string inner : {R"(\x)", R"(\u12)", R"(\ud800\u12)", "a\x01", "a\"", "\\"}) {
    std::string out;
    EXPECT_FALSE(AppendUnescaped(out, inner, LoneSurrogate::kKept)) << inner;
    EXPECT_FALSE(AppendUnescaped(out, inner, LoneSurrogate::kReplaced)) << inner;
  }
}

}  // namespace
}  // namespace tavro::json
