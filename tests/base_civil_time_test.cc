/*
 * Checks the calendar date and RFC 3339 date-time functions: which dates exist, including leap
 * years, how date-times print and parse back, and which inputs and values are refused. A date is
 * accepted only in the zero-padded YYYY-MM-DD form with nothing around it. Every accepted string
 * or printed value is round-tripped through the opposite function.
 */
#include <gtest/gtest.h>

#include "base/civil_time.h"

namespace tavro {
namespace {

TEST(CivilTime, DatesThatExist) {
  struct Case {
    const char* in;
    bool ok;
  } cases[] = {
      {"2000-02-29", true},   // divisible by 400
      {"1900-02-29", false},  // divisible by 100 only
      {"2024-02-29", true},
      {"2023-02-29", false},
      {"2023-04-30", true},
      {"2023-04-31", false},
      {"2023-12-31", true},
      {"2023-13-01", false},
      {"2023-00-10", false},
      {"2023-01-00", false},
      {"0001-01-01", true},
      {"2023-2-1", false},
      {"2023-02-01T00:00:00Z", false},
      {"2023/02/01", false},
      {"", false},
  };
  for (const auto& c : cases) {
    auto d = ParseDate(c.in);
    EXPECT_EQ(d.has_value(), c.ok) << c.in;
    if (d) {
      // Accepted inputs must print back unchanged, which pins the zero padding, as in 0001-01-01.
      EXPECT_EQ(FormatDate(*d), c.in);
    }
  }
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_TRUE(Date{}.IsZero());
}

TEST(CivilTime, FormatsDateTimes) {
  struct Case {
    DateTime in;
    const char* want;
  } cases[] = {
      {DateTime{}, "0001-01-01T00:00:00Z"},
      {{2023, 1, 2, 3, 4, 5, 500000000, 0}, "2023-01-02T03:04:05.5Z"},
      {{2023, 1, 2, 3, 4, 5, 1, 0}, "2023-01-02T03:04:05.000000001Z"},
      {{2023, 1, 2, 3, 4, 5, 120000000, 0}, "2023-01-02T03:04:05.12Z"},
      {{2023, 1, 2, 3, 4, 5, 0, -(7 * 3600 + 30 * 60)}, "2023-01-02T03:04:05-07:30"},
      {{2023, 1, 2, 3, 4, 5, 0, 5 * 3600 + 45 * 60}, "2023-01-02T03:04:05+05:45"},
      {{9999, 12, 31, 23, 59, 59, 999999999, 23 * 3600 + 59 * 60}, "9999-12-31T23:59:59.999999999+23:59"},
  };
  for (const auto& c : cases) {
    // Fractions print without trailing zeros, so 500000000 ns is .5 and 120000000 ns is .12, and a
    // zero offset prints as Z. Parsing the text must give back the same value.
    auto s = FormatDateTime(c.in);
    ASSERT_TRUE(s) << c.want;
    EXPECT_EQ(*s, c.want);
    auto back = ParseDateTime(*s);
    ASSERT_TRUE(back) << c.want;
    EXPECT_EQ(*back, c.in);
  }
  EXPECT_TRUE(DateTime{}.IsZero());
  // A year of 10000 or -1, and an offset of a whole day either way, give an empty result.
  EXPECT_FALSE(FormatDateTime({10000, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(FormatDateTime({-1, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(FormatDateTime({2023, 1, 1, 0, 0, 0, 0, 24 * 3600}));
  EXPECT_FALSE(FormatDateTime({2023, 1, 1, 0, 0, 0, 0, -24 * 3600}));
}

TEST(CivilTime, ParsesRfc3339) {
  struct Case {
    const char* in;
    bool ok;
  } cases[] = {
      {"2023-01-02T03:04:05Z", true},
      {"2023-01-02T03:04:05.123456789Z", true},
      {"2023-01-02T03:04:05.1234567891Z", true},  // digits past the ninth are dropped
      {"2023-01-02T03:04:05-00:30", true},
      {"2023-01-02T03:04:05+23:59", true},
      {"2023-01-02T03:04:05+24:00", false},
      {"2023-01-02T03:04:05+05:60", false},
      {"2023-01-02T03:04:05+0530", false},
      {"2023-01-02T03:04:05", false},
      {"2023-01-02T03:04:05.Z", false},
      {"2023-01-02T03:04Z", false},
      {"2023-01-02T24:00:00Z", false},
      {"2023-02-29T00:00:00Z", false},
      {"2023-01-02T03:04:05Zjunk", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDateTime(c.in).has_value(), c.ok) << c.in;
  // The tenth fraction digit is dropped, not rounded.
  EXPECT_EQ(ParseDateTime("2023-01-02T03:04:05.1234567891Z")->nanosecond, 123456789);
  // A negative offset under one hour keeps its sign: -00:30 is -1800 seconds.
  EXPECT_EQ(ParseDateTime("2023-01-02T03:04:05-00:30")->offset_seconds, -1800);
}

}  // namespace
}  // namespace tavro
