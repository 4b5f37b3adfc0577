// The check that a text is JSON without parsing it into a document: it
// passes what the parser reads, the parser's leniencies included, and
// numbers that the parser cannot hold.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "json/document.h"
#include "json/json_check.h"

namespace tavro::json {
namespace {

// `depth` arrays, each in the one before, the innermost holding `inner`.
std::string Nested(std::size_t depth, std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(JsonCheck, PassesWhatTheParserReads) {
  struct Case {
    std::string text;
    bool json;
  };
  const std::vector<Case> cases = {
      {"", false},
      {" \t\r\n", false},
      {"0", true},
      {" -0.5e+3 ", true},
      {"1E9", true},
      {"01", false},
      {"1.", false},
      {".5", false},
      {"1e", false},
      {"-", false},
      {"+1", false},
      {"1x", false},
      {"true", true},
      {"false", true},
      {"null", true},
      {"tru", false},
      {"truex", false},
      {"nulll", false},
      {"NaN", false},
      {R"("a \"b\" \\ \/ \b\f\n\r\t \u00e9")", true},
      {R"("\x")", false},
      {R"("\u00zz")", false},
      {R"("\u12")", false},
      {"\"a\tb\"", false},
      {"\"a\x01\"", false},
      {"\"no end", false},
      {"\"end\\", false},
      // What the parser repairs: bytes that are not UTF-8, integers past 64
      // bits, lone surrogates.
      {"\"\xff\xfe\"", true},
      {"123456789012345678901234567890", true},
      {R"("\ud800")", true},
      {"[]", true},
      {"{}", true},
      {" [ ] ", true},
      {"[1,[2,{}],{\"a\":[]}]", true},
      {"[1,]", false},
      {"[,1]", false},
      {"[1 2]", false},
      {"[1", false},
      {"]", false},
      {"[}", false},
      {"{\"a\":1}", true},
      {"{ \"a\" : 1 , \"b\" : { } }", true},
      {"{\"a\"}", false},
      {"{\"a\":}", false},
      {"{\"a\":1,}", false},
      {"{1:2}", false},
      {"{\"a\" 1}", false},
      {"{\"a\":1]", false},
      {"[1] [2]", false},
      {"1 2", false},
      {Nested(kMaxDepth - 1), true},
      {Nested(kMaxDepth), true},
      {Nested(kMaxDepth + 1), false},
      // The parser counts only the arrays and objects that hold something:
      // an empty one may be one deeper than the deepest that holds a value.
      {Nested(kMaxDepth - 1, "1"), true},
      {Nested(kMaxDepth, "1"), false},
      {Nested(kMaxDepth - 1, "{}"), true},
      {Nested(kMaxDepth - 1, R"({"a":1})"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsJSON(c.text), c.json) << c.text;
    EXPECT_EQ(IsJSON(c.text), Parse(c.text).has_value()) << "unlike the parser: " << c.text;
  }
}

// The parser refuses a number past what a double holds, as the integers
// that it reads as doubles; the check reads no value and passes them.
TEST(JsonCheck, PassesNumbersTheParserCannotHold) {
  for (const std::string& text :
       std::vector<std::string>{"1e400", "[-1e400]", "1000e306", std::string(309, '9')}) {
    EXPECT_TRUE(IsJSON(text)) << text;
    EXPECT_FALSE(Parse(text)) << text;
  }
}

// JSON text as it passes between systems: what IsJSON passes, in UTF-8,
// with no byte order mark before it; and a text refused is refused for
// what it is.
TEST(JsonCheck, TellsWhyATextCannotPassBetweenSystems) {
  struct Case {
    std::string text;
    JSONFault fault;
  };
  const std::vector<Case> cases = {
      {"{\"a\":[1,\"b\"]}", JSONFault::kNone},
      {"\"Ayşe Yılmaz, Ömer 😀 \\u00e9\"", JSONFault::kNone},
      {"[1,]", JSONFault::kNotJSON},
      {"", JSONFault::kNotJSON},
      // A byte past ASCII outside a string is no JSON, UTF-8 or not.
      {"[\xC3\xA9]", JSONFault::kNotJSON},
      {"\xEF\xBB\xBF{}", JSONFault::kByteOrderMark},
      {" \xEF\xBB\xBF{}", JSONFault::kNotJSON},
      {Nested(kMaxDepth - 1, "1"), JSONFault::kNone},
      {Nested(kMaxDepth, "1"), JSONFault::kTooDeep},
      {"[1," + Nested(kMaxDepth + 5) + "]", JSONFault::kTooDeep},
      {"[\"a\xFF" "b\"]", JSONFault::kNotUTF8},
      {"{\"k\xC3\":1}", JSONFault::kNotUTF8},
      {"\"\xE2\x82\"", JSONFault::kNotUTF8},          // cut short by the quote
      {"\"\xC0\xAF\"", JSONFault::kNotUTF8},          // an overlong "/"
      {"\"\xED\xA0\x80\"", JSONFault::kNotUTF8},      // a surrogate
      {"\"\xF4\x90\x80\x80\"", JSONFault::kNotUTF8},  // past U+10FFFF
      {"\"\x80\"", JSONFault::kNotUTF8},
      // The first fault is the one told.
      {"[\"\xFF\"," + Nested(kMaxDepth + 5) + "]", JSONFault::kNotUTF8},
      {"[\"\xFF\",]", JSONFault::kNotUTF8},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckJSONText(c.text), c.fault) << c.text;
  // IsJSON stays as lenient as the parser.
  EXPECT_TRUE(IsJSON("[\"a\xFF" "b\"]"));
}

}  // namespace
}  // namespace tavro::json
