// The lenient date and time parsers: each layout once, the order in which
// ambiguous texts are read, the ranges, and the errors that name the input.
#include <gtest/gtest.h>

#include <string>

#include "pelk/dttm/layout.h"
#include "pelk/dttm/parsers.h"

namespace tavro::pelk::dttm {
namespace {

using Parser = Result<Instant> (*)(std::string_view);

constexpr int kHour = 3600;

struct Accepted {
  std::string_view in;
  Instant want;
};

void ExpectAccepted(Parser parse, const Accepted& c) {
  auto got = parse(c.in);
  ASSERT_TRUE(got) << c.in << ": " << got.error().Text();
  EXPECT_EQ(*got, c.want) << c.in;
}

TEST(ParseDate, EachLayoutInItsOrder) {
  const Accepted cases[] = {
      // Day first for four-digit years; 05.06 is the fifth of June.
      {"05.06.2024", {2024, 6, 5}},
      {"05/06/2024", {2024, 6, 5}},
      {"05-06-2024", {2024, 6, 5}},
      // Month first only when day first cannot be.
      {"06.13.2024", {2024, 6, 13}},
      {"06/13/2024", {2024, 6, 13}},
      {"06-13-2024", {2024, 6, 13}},
      {"2024.06.13", {2024, 6, 13}},
      {"2024/06/13", {2024, 6, 13}},
      {"2024-06-13", {2024, 6, 13}},
      // Month first for two-digit years; 05-06-24 is the sixth of May.
      {"05-06-24", {2024, 5, 6}},
      {"13-06-24", {2024, 6, 13}},
      // A time of day stays in the value.
      {"2024-06-13 21:30:15", {2024, 6, 13, 21, 30, 15}},
      {"2024-06-13T21:30:15-05:00", {2024, 6, 13, 21, 30, 15, 0, -5 * kHour}},
      {"2024-06-13+03:30", {2024, 6, 13, 0, 0, 0, 0, 3 * kHour + 1800}},
  };
  for (const auto& c : cases) ExpectAccepted(ParseDateFromString, c);
}

TEST(ParseDate, TwoDigitYearsPivotAtSixtyNine) {
  const Accepted cases[] = {
      {"01-02-00", {2000, 1, 2}},
      {"01-02-68", {2068, 1, 2}},
      {"01-02-69", {1969, 1, 2}},
      {"12-31-99", {1999, 12, 31}},
  };
  for (const auto& c : cases) ExpectAccepted(ParseDateFromString, c);
}

TEST(ParseDate, FractionsAndZones) {
  const Accepted cases[] = {
      {"2024-06-13 21:30:15.5", {2024, 6, 13, 21, 30, 15, 500000000}},
      {"2024-06-13 21:30:15,25", {2024, 6, 13, 21, 30, 15, 250000000}},
      {"2024-06-13T21:30:15.123456789Z", {2024, 6, 13, 21, 30, 15, 123456789}},
      // Digits past the ninth count for nothing.
      {"2024-06-13T21:30:15.1234567899Z", {2024, 6, 13, 21, 30, 15, 123456789}},
      {"2024-06-13T21:30:15,5+05:45", {2024, 6, 13, 21, 30, 15, 500000000, 5 * kHour + 2700}},
      {"2024-06-13T00:00:00-00:00", {2024, 6, 13}},
      // The hour may have one digit.
      {"2024-06-13 9:05:00", {2024, 6, 13, 9, 5, 0}},
  };
  for (const auto& c : cases) ExpectAccepted(ParseDateFromString, c);
}

TEST(ParseDateTime, EachLayoutInItsOrder) {
  const Accepted cases[] = {
      {"05.06.2024 09:07", {2024, 6, 5, 9, 7}},
      {"05/06/2024 09:07", {2024, 6, 5, 9, 7}},
      {"05-06-2024 09:07", {2024, 6, 5, 9, 7}},
      {"06.13.2024 09:07", {2024, 6, 13, 9, 7}},
      {"06/13/2024 09:07", {2024, 6, 13, 9, 7}},
      {"06-13-2024 09:07", {2024, 6, 13, 9, 7}},
      {"2024.06.13 09:07", {2024, 6, 13, 9, 7}},
      {"2024/06/13 09:07", {2024, 6, 13, 9, 7}},
      {"2024-06-13 9:07", {2024, 6, 13, 9, 7}},
      {"05.06.2024 09:07:08", {2024, 6, 5, 9, 7, 8}},
      {"05/06/2024 09:07:08", {2024, 6, 5, 9, 7, 8}},
      {"05-06-2024 09:07:08", {2024, 6, 5, 9, 7, 8}},
      {"06.13.2024 09:07:08", {2024, 6, 13, 9, 7, 8}},
      {"06/13/2024 09:07:08", {2024, 6, 13, 9, 7, 8}},
      {"06-13-2024 09:07:08", {2024, 6, 13, 9, 7, 8}},
      {"2024.06.13 09:07:08", {2024, 6, 13, 9, 7, 8}},
      {"2024/06/13 09:07:08,5", {2024, 6, 13, 9, 7, 8, 500000000}},
      {"2024-06-13 23:59:59.999", {2024, 6, 13, 23, 59, 59, 999000000}},
      {"2024-06-13T09:07:08Z", {2024, 6, 13, 9, 7, 8}},
  };
  for (const auto& c : cases) ExpectAccepted(ParseDateTimeFromString, c);
}

TEST(ParseTime, EachLayoutInItsOrder) {
  // A time of day falls on January 1 of year 0.
  const Accepted cases[] = {
      {"9:05", {0, 1, 1, 9, 5}},
      {"09:05", {0, 1, 1, 9, 5}},
      {"23:59:59", {0, 1, 1, 23, 59, 59}},
      {"09:05:07.5", {0, 1, 1, 9, 5, 7, 500000000}},
      {"09:05:07+03:00", {0, 1, 1, 9, 5, 7, 0, 3 * kHour}},
      {"09:05:07.123456789-02:30", {0, 1, 1, 9, 5, 7, 123456789, -(2 * kHour + 1800)}},
      {"09:05:07,1-00:00", {0, 1, 1, 9, 5, 7, 100000000}},
  };
  for (const auto& c : cases) ExpectAccepted(ParseTimeFromString, c);
}

struct Refused {
  Parser parse;
  std::string_view in;
  std::string want;  // the error's text
};

TEST(Parsers, RefuseWithTheLastLayoutsError) {
  const Refused cases[] = {
      // Each day-first and month-first layout refuses a day that does not
      // exist; the error is that of the last, year-first layout.
      {ParseDateFromString, "31.02.2024",
       R"(parsing time "31.02.2024" as "YYYY-MM-DD±hh:mm": cannot parse "31.02.2024" as "YYYY")"},
      {ParseDateFromString, "2023-02-29",
       R"(parsing time "2023-02-29" as "YYYY-MM-DD±hh:mm": cannot parse "" as "±hh:mm")"},
      {ParseDateFromString, "2023-02-29+01:00",
       R"(parsing time "2023-02-29+01:00": day out of range)"},
      {ParseDateFromString, "2024-13-01", R"(parsing time "2024-13-01": month out of range)"},
      {ParseDateFromString, "2024-06-13 10:00",
       R"(parsing time "2024-06-13 10:00" as "YYYY-MM-DD±hh:mm": cannot parse " 10:00" as "±hh:mm")"},
      {ParseDateFromString, "2024-06-13+24:00",
       R"(parsing time "2024-06-13+24:00": zone offset out of range)"},
      {ParseDateFromString, "",
       R"(parsing time "" as "YYYY-MM-DD±hh:mm": cannot parse "" as "YYYY")"},
      {ParseDateFromString, "5.6.2024",
       R"(parsing time "5.6.2024" as "YYYY-MM-DD±hh:mm": cannot parse "5.6.2024" as "YYYY")"},
      // A date alone is no date and time.
      {ParseDateTimeFromString, "2024-06-13", "unable to parse time: 2024-06-13"},
      {ParseDateTimeFromString, "13.06.2024 24:00", "unable to parse time: 13.06.2024 24:00"},
      {ParseDateTimeFromString, "2024-06-13T09:07:08", "unable to parse time: 2024-06-13T09:07:08"},
      {ParseTimeFromString, "24:00", R"(parsing time "24:00": hour out of range)"},
      {ParseTimeFromString, "09:60", R"(parsing time "09:60": minute out of range)"},
      {ParseTimeFromString, "09:05:60", R"(parsing time "09:05:60": second out of range)"},
      {ParseTimeFromString, "9:5",
       R"(parsing time "9:5" as "hh:mm:ss.fffffffff±hh:mm": cannot parse "5" as "mm")"},
      {ParseTimeFromString, "09:05:07.",
       R"(parsing time "09:05:07." as "hh:mm:ss.fffffffff±hh:mm": cannot parse "." as "±hh:mm")"},
      // The input is quoted so that no control character reaches a terminal.
      {ParseTimeFromString, "09:05\n",
       R"(parsing time "09:05\n" as "hh:mm:ss.fffffffff±hh:mm": cannot parse "\n" as ":")"},
  };
  for (const auto& c : cases) {
    auto got = c.parse(c.in);
    ASSERT_FALSE(got) << c.in;
    EXPECT_EQ(got.error().Text(), c.want);
  }
}

TEST(ParseLayout, ExtraTextAndLiteralRuns) {
  auto extra = ParseLayout("YYYY-MM-DD", "2024-06-13x");
  ASSERT_FALSE(extra);
  EXPECT_EQ(extra.error().Text(), R"(parsing time "2024-06-13x": extra text: "x")");
  auto literal = ParseLayout("YYYY at hh", "2024 on 9");
  ASSERT_FALSE(literal);
  EXPECT_EQ(literal.error().Text(),
            R"(parsing time "2024 on 9" as "YYYY at hh": cannot parse " on 9" as " at ")");
  EXPECT_EQ(ParseLayout("YYYY at hh", "2024 at 9"), (Instant{2024, 1, 1, 9}));
}

}  // namespace
}  // namespace tavro::pelk::dttm
