/*
 * Checks the JSON writer against fixed expected text: string quoting in a full and a minimal mode,
 * double formatting, the streaming Writer's separators and first-error rule, and re-indenting of
 * compact JSON. Quoted wraps AppendQuoted so that each row compares a whole quoted string. Every
 * table loop streams the row into the failure message so that a failing row can be found.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/json_writer.h"

namespace tavro::json {
namespace {

// Starts from an empty string, so the result is exactly the opening quote, the escaped text and
// the closing quote that AppendQuoted adds.
std::string Quoted(std::string_view s) {
  std::string out;
  AppendQuoted(out, s);
  return out;
}

TEST(JsonWriter, EscapesStringsAsTheService) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"plain text", R"("plain text")"},
      {"<a href=\"x\">&</a>", R"("\u003ca href=\"x\"\u003e\u0026\u003c/a\u003e")"},
      {"back\\slash", R"("back\\slash")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {std::string("a\0b\x01\x1f", 5), R"("a\u0000b\u0001\u001f")"},
      {"\x7f", "\"\x7f\""},
      {"line\u2028para\u2029", R"("line\u2028para\u2029")"},
      {"é日本🎉", "\"é日本🎉\""},
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},           // a real U+FFFD stays as it is
      {"a\xff" "b", R"("a\ufffdb")"},                  // stray byte
      {"a\xc3", R"("a\ufffd")"},                       // truncated at the end
      {"\xe2\x82x", R"("\ufffd\ufffdx")"},             // truncated inside
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},     // UTF-8 surrogate
      {"\xc0\x80", R"("\ufffd\ufffd")"},               // overlong
      {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(Quoted(c.in), c.want) << c.in;
}

// Text passed on to a peer keeps every character that JSON lets a string
// hold as it is, so that it costs its size; only what JSON requires is
// escaped, and bad UTF-8 replaced as above.
TEST(JsonWriter, QuotesMinimallyWithOnlyTheEscapesJSONRequires) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"<a href=\"x\">&</a>", R"("<a href=\"x\">&</a>")"},
      {"back\\slash", R"("back\\slash")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {std::string("a\0b\x01\x1f", 5), R"("a\u0000b\u0001\u001f")"},
      {"\x7f", "\"\x7f\""},
      {"line\u2028para\u2029", "\"line\u2028para\u2029\""},
      {"é日本🎉", "\"é日本🎉\""},
      {"a\xff" "b", R"("a\ufffdb")"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
  };
  // The output starts with a prefix, so the check also proves that the function appends to out and
  // does not replace it.
  for (const auto& c : cases) {
    std::string out = "[";
    AppendQuotedMinimally(out, c.in);
    EXPECT_EQ(out, "[" + c.want) << c.in;
  }
}

// Plain decimal notation covers 1e-6 up to below 1e21; outside that range the exponent form is
// used, with an explicit sign and no leading zeros. 9007199254740993.0 is 2^53 + 1, which a double
// cannot hold, so the literal already rounds to 9007199254740992.
TEST(JsonWriter, FormatsDoublesAsTheService) {
  struct Case {
    double in;
    const char* want;
  } cases[] = {
      {1.0, "1"},
      {0.5, "0.5"},
      {-2.25, "-2.25"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1e-6, "0.000001"},
      {1e-7, "1e-7"},
      {1.5e-10, "1.5e-10"},
      {123456789.125, "123456789.125"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-0.0, "-0"},
      {0.0, "0"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {9007199254740993.0, "9007199254740992"},
      // Whole numbers beyond 2^53 keep their shortest digits, zero-padded.
      {12345678901234567890.0, "12345678901234567000"},
      {18446744073709551616.0, "18446744073709552000"},
      {-1.5e19, "-15000000000000000000"},
      {9.999999999999999e20, "999999999999999900000"},
      {1234.5678, "1234.5678"},
      {100.0, "100"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDouble(c.in), c.want) << c.want;
}

TEST(JsonWriter, SeparatesNestedValues) {
  Writer w;
  w.BeginObject();
  w.Key("a");
  w.Int(std::numeric_limits<std::int64_t>::min());
  w.Key("b");
  w.BeginArray();
  w.Bool(true);
  w.Null();
  w.BeginObject();
  w.EndObject();
  w.BeginArray();
  w.EndArray();
  w.Uint(std::numeric_limits<std::uint64_t>::max());
  w.EndArray();
  w.Key("<c>");
  w.String("d");
  w.EndObject();
  // Finish takes the writer as an rvalue, so w is not used after it. The result holds either the
  // text or the first error.
  auto out = std::move(w).Finish();
  ASSERT_TRUE(out) << out.error().Text();
  EXPECT_EQ(*out,
            R"({"a":-9223372036854775808,"b":[true,null,{},[],18446744073709551615],"\u003cc\u003e":"d"})");
}

// Each row writes a non-finite value followed by a NaN, and the expected message names the first
// value, so a later error does not replace an earlier one. The failure surfaces only at Finish.
TEST(JsonWriter, RefusesNonFiniteNumbersFirstErrorWins) {
  struct Case {
    double in;
    const char* want;
  } cases[] = {
      {std::nan(""), "json: unsupported value: NaN"},
      {std::numeric_limits<double>::infinity(), "json: unsupported value: +Inf"},
      {-std::numeric_limits<double>::infinity(), "json: unsupported value: -Inf"},
  };
  for (const auto& c : cases) {
    Writer w;
    w.BeginArray();
    w.Double(c.in);
    w.Double(std::nan(""));
    w.EndArray();
    auto out = std::move(w).Finish();
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().Text(), c.want);
  }
}

// Indent drops the whitespace between tokens, keeps empty objects and arrays on one line, puts
// each member or element on its own line at the given unit per level, and writes keys with ": ".
// Text inside strings, escaped quotes included, is copied and not taken as structure.
TEST(JsonWriter, IndentsLikeTheServiceTools) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"1", "1"},
      {"{}", "{}"},
      {"[ ]", "[]"},
      {R"({"a":[1,2],"b":{},"c":[],"d":{"e":null}})",
       "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {},\n  \"c\": [],\n  \"d\": {\n    \"e\": null\n  }\n}"},
      // Structure inside strings is text.
      {R"(["x,{:}[\"]"])", "[\n  \"x,{:}[\\\"]\"\n]"},
      {R"({ "a" : 1 , "b":"c d" })", "{\n  \"a\": 1,\n  \"b\": \"c d\"\n}"},
  };
  for (const auto& c : cases) EXPECT_EQ(Indent(c.in, "  "), c.want) << c.in;
}

}  // namespace
}  // namespace tavro::json
