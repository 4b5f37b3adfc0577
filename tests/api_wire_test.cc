/*
 * Checks the text forms of single values and the query strings QueryWriter builds from them.
 * Scalars, dates and date-times become fixed texts. QueryWriter adds one key=value fragment per
 * Add call, percent-encoding reserved characters and writing blanks as +. A list repeats its key
 * for each element, and an absent optional adds nothing. A value that cannot be written leaves an
 * error naming the parameter.
 */
#include <gtest/gtest.h>

#include "api/wire.h"

namespace tavro::api {
namespace {

TEST(Wire, ScalarTexts) {
  EXPECT_EQ(WireInt(0), "0");
  EXPECT_EQ(WireInt(-1), "-1");
  // The most negative int64 is still written digit for digit, though its magnitude does not fit in
  // an int64.
  EXPECT_EQ(WireInt(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(WireBool(true), "true");
  EXPECT_EQ(WireBool(false), "false");
  EXPECT_EQ(WireDate(Date{2024, 3, 7}), "2024-03-07");
  // A default Date is written as the first day of year 1, with the year padded to four digits.
  EXPECT_EQ(WireDate(Date{}), "0001-01-01");
  // Whole seconds and a zero offset give the short form, ending in Z with no fraction.
  EXPECT_EQ(WireDateTime(DateTime{2024, 3, 7, 9, 5, 0, 0, 0}).value(), "2024-03-07T09:05:00Z");
  // Year 10000 would need five digits, so no text comes back at all.
  EXPECT_FALSE(WireDateTime(DateTime{10000, 1, 1, 0, 0, 0, 0, 0}));
}

// Fragments join with & in call order, and an empty string still writes its key with an empty
// value.
TEST(QueryWriter, FragmentsInCallOrder) {
  QueryWriter q;
  q.Add("tql", "owner:@me -category:done");
  q.Add("limit", std::int64_t{50});
  q.Add("archived", false);
  q.Add("due", Date{2024, 3, 7});
  q.Add("a", "");
  EXPECT_EQ(q.Query(),
            "tql=owner%3A%40me+-category%3Adone&limit=50&archived=false&due=2024-03-07&a=");
  EXPECT_FALSE(q.Err());
}

// Trailing zeros of the nanoseconds are dropped, so 500000000 gives .5. An offset in seconds
// becomes ±HH:MM: 3*3600 gives +03:00 and -90*60 gives -01:30, with + and : then percent-encoded.
TEST(QueryWriter, DateTimes) {
  const std::pair<DateTime, std::string> cases[] = {
      {{2024, 3, 7, 9, 5, 0, 0, 0}, "t=2024-03-07T09%3A05%3A00Z"},
      {{2024, 3, 7, 9, 5, 0, 500000000, 0}, "t=2024-03-07T09%3A05%3A00.5Z"},
      {{2024, 3, 7, 9, 5, 0, 0, 3 * 3600}, "t=2024-03-07T09%3A05%3A00%2B03%3A00"},
      {{2024, 3, 7, 9, 5, 0, 0, -90 * 60}, "t=2024-03-07T09%3A05%3A00-01%3A30"},
  };
  for (const auto& [t, want] : cases) {
    QueryWriter q;
    q.Add("t", t);
    EXPECT_EQ(q.Query(), want);
  }
}

// An offset of 24*3600 seconds is hour 24, outside 0 to 23, so the error gives the parameter name
// before the reason.
TEST(QueryWriter, UnwritableDateTimeIsAnError) {
  QueryWriter q;
  q.Add("since", DateTime{2024, 1, 1, 0, 0, 0, 0, 24 * 3600});
  ASSERT_TRUE(q.Err());
  EXPECT_EQ(q.Err()->Text(), "query parameter since: timezone hour outside of range [0,23]");
}

// Each element repeats the key, and an empty list still sends the key once with no value.
TEST(QueryWriter, Lists) {
  QueryWriter q;
  q.Add("labelIds", std::vector<std::int64_t>{3, -5});
  EXPECT_EQ(q.Query(), "labelIds=3&labelIds=-5");

  QueryWriter empty;
  empty.Add("labelIds", std::vector<std::int64_t>{});
  EXPECT_EQ(empty.Query(), "labelIds=");
}

// An absent optional adds nothing, so Query stays empty. A present one holding false, zero or
// empty is written like the plain value.
TEST(QueryWriter, OptionalsOnlyWhenPresent) {
  QueryWriter absent;
  absent.Add("archived", std::optional<bool>());
  absent.Add("labelIds", std::optional<std::vector<std::int64_t>>());
  absent.Add("q", std::optional<std::string>());
  EXPECT_TRUE(absent.empty());
  EXPECT_EQ(absent.Query(), "");

  QueryWriter zero;
  zero.Add("archived", std::optional<bool>(false));
  zero.Add("offset", std::optional<std::int64_t>(0));
  zero.Add("q", std::optional<std::string>(""));
  zero.Add("labelIds", std::optional<std::vector<std::int64_t>>(std::vector<std::int64_t>{}));
  EXPECT_EQ(zero.Query(), "archived=false&offset=0&q=&labelIds=");
}

}  // namespace
}  // namespace tavro::api
