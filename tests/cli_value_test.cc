/*
 * Table-driven cases pin down the command-line value parsers: ParseDuration turns signed runs of
 * decimal numbers and units into nanoseconds, ParseInt takes only signed decimal int64 text,
 * ParseBool takes a fixed set of spellings, and SplitList cuts at each comma. Where a parser
 * fails, its exact error text is checked too.
 */
#include <gtest/gtest.h>

#include <limits>

#include "cli/cli_value.h"

namespace tavro::cli {
namespace {

using std::chrono::nanoseconds;
// Nanoseconds in one second, so expected values read as multiples: 1h30m is 5400 * kSecond.
constexpr std::int64_t kSecond = 1'000'000'000;

TEST(CliValue, Durations) {
  // Each accepted input with the exact nanoseconds it must give. Both int64 ends are reachable
  // exactly, since 2562047h is about 9.2233692e18 ns, just under the maximum.
  struct Case {
    const char* in;
    std::int64_t ns;
  } ok[] = {
      {"0", 0},
      {"-0", 0},
      {"10s", 10 * kSecond},
      {"1h30m", 5400 * kSecond},
      {"1.5s", kSecond + kSecond / 2},
      {".5s", kSecond / 2},
      {"1.s", kSecond},
      {"-1m", -60 * kSecond},
      {"+2ms", 2'000'000},
      {"1us", 1'000},
      {"1\u00b5s", 1'000},
      {"3ns", 3},
      {"1h1m1s1ms1us1ns", 3661 * kSecond + 1'001'001},
      {"0.000000001s", 1},
      {"1.00000000000000000000001s", kSecond},
      {"9223372036854775807ns", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808ns", std::numeric_limits<std::int64_t>::min()},
      {"2562047h", 2562047LL * 3600 * kSecond},
  };
  for (const auto& c : ok) {
    auto d = ParseDuration(c.in);
    ASSERT_TRUE(d) << c.in << ": " << d.error().Text();
    EXPECT_EQ(*d, nanoseconds(c.ns)) << c.in;
  }

  // Each refused input with its whole error text. A number with no unit gives missing unit, and a
  // suffix outside the case-sensitive unit set, a leading space included, gives unknown unit.
  // Overflow gives plain invalid duration.
  struct Bad {
    const char* in;
    const char* error;
  } bad[] = {
      {"", "invalid duration \"\""},
      {"-", "invalid duration \"-\""},
      {"s", "invalid duration \"s\""},
      {".s", "invalid duration \".s\""},
      {"1", "missing unit in duration \"1\""},
      {"1.5.5s", "missing unit in duration \"1.5.5s\""},
      {"1x", "unknown unit \"x\" in duration \"1x\""},
      {"1S", "unknown unit \"S\" in duration \"1S\""},
      {"10 s", "unknown unit \" s\" in duration \"10 s\""},
      {"9223372036854775808ns", "invalid duration \"9223372036854775808ns\""},
      {"2562048h", "invalid duration \"2562048h\""},
      {"99999999999999999999s", "invalid duration \"99999999999999999999s\""},
  };
  for (const auto& c : bad) {
    auto d = ParseDuration(c.in);
    ASSERT_FALSE(d) << c.in;
    EXPECT_EQ(d.error().Text(), c.error);
  }
}

TEST(CliValue, Integers) {
  struct Case {
    const char* in;
    std::optional<std::int64_t> want;
  } cases[] = {
      {"50", 50},
      {"-3", -3},
      {"+7", 7},
      {"007", 7},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"abc", std::nullopt},
      {"1.5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) {
    auto i = ParseInt(c.in);
    EXPECT_EQ(i.has_value(), c.want.has_value()) << c.in;
    if (i && c.want) {
      EXPECT_EQ(*i, *c.want) << c.in;
    }
  }
  // The error text tells overflow apart from text that is not a decimal integer at all.
  EXPECT_EQ(ParseInt("9223372036854775808").error().Text(), "out of range");
  EXPECT_EQ(ParseInt("x").error().Text(), "not an integer");
}

TEST(CliValue, Booleans) {
  for (const char* t : {"1", "t", "T", "TRUE", "true", "True"}) EXPECT_EQ(ParseBool(t), true) << t;
  for (const char* f : {"0", "f", "F", "FALSE", "false", "False"})
    EXPECT_EQ(ParseBool(f), false) << f;
  // Spellings match exactly, so mixed case such as tRUE and a leading space are refused.
  for (const char* bad : {"", "yes", "tRUE", "2", " true"}) EXPECT_FALSE(ParseBool(bad)) << bad;
}

TEST(CliValue, ListsSplitAtEveryComma) {
  using L = std::vector<std::string>;
  EXPECT_EQ(SplitList("a,b"), (L{"a", "b"}));
  EXPECT_EQ(SplitList("a"), (L{"a"}));
  // Nothing is trimmed or dropped: empty input gives one empty element, and each empty piece
  // between or after commas is kept.
  EXPECT_EQ(SplitList(""), (L{""}));
  EXPECT_EQ(SplitList("a,,b"), (L{"a", "", "b"}));
  EXPECT_EQ(SplitList("a, b"), (L{"a", " b"}));
  EXPECT_EQ(SplitList("a,"), (L{"a", ""}));
}

}  // namespace
}  // namespace tavro::cli
