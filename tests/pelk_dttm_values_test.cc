// The four nullable date and time values: their text, JSON and SQL driver
// forms, reading them back, and DateFormat's patterns.
#include <gtest/gtest.h>

#include <string>

#include "pelk/dttm/nullable.h"

namespace tavro::pelk::dttm {
namespace {

// Zone offsets are in seconds; for example +05:45 is 5 * 3600 + 2700 = 20700.
constexpr int kSecondsPerHour = 3600;

// Builds any of the four nullable types with the given time and valid set; T needs a default
// constructor and public time and valid members.
template <class T>
T Valid(const Instant& t) {
  T v;
  v.time = t;
  v.valid = true;
  return v;
}

// The longer token is read first: "DDD" is DD then D, giving "05" + "5"; "MMMM" is MM twice;
// "YYYYY" is YYYY and a literal Y. Text that starts no token is copied as it is.
TEST(DateFormat, EveryTokenAndTheLongerFirst) {
  const Instant t{2024, 6, 5, 9, 7, 3};
  const struct {
    std::string_view pattern;
    std::string want;
  } cases[] = {
      {"YYYY DD D MM M hh mm m ss s", "2024 05 5 06 6 09 07 7 03 3"},
      {"DDD", "055"},
      {"MMMM", "0606"},
      {"YYYYY", "2024Y"},
      {"at hh:mm!", "at 09:07!"},
      {"D.M.YYYY", "5.6.2024"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DateFormat(c.pattern, t), c.want) << c.pattern;
  // Year 12 is padded to four digits.
  EXPECT_EQ(DateFormat("YYYY-MM-DD", {12, 1, 2}), "0012-01-02");
  EXPECT_EQ(DateFormat("hh:mm:ss", {2024, 6, 5, 23, 0, 0}), "23:00:00");
}

// The same instant is written in each type's own layout: Date to the day, DateTime to the minute,
// DateTimeSecond to the second, Time as the clock alone. An empty pattern in ToText falls back to
// the type's layout.
TEST(NullableTime, TextForms) {
  const Instant t{2024, 6, 13, 21, 30, 15};
  EXPECT_EQ(Valid<Date>(t).MarshalJSON(), R"("2024-06-13")");
  EXPECT_EQ(Valid<DateTime>(t).MarshalJSON(), R"("2024-06-13 21:30")");
  EXPECT_EQ(Valid<DateTimeSecond>(t).MarshalJSON(), R"("2024-06-13 21:30:15")");
  EXPECT_EQ(Valid<Time>(t).MarshalJSON(), R"("21:30:15")");
  EXPECT_EQ(Valid<DateTime>(t).MarshalText(), "2024-06-13 21:30");
  EXPECT_EQ(Valid<Date>(t).ToText(""), "2024-06-13");
  EXPECT_EQ(Valid<Date>(t).ToText("DD/MM/YYYY hh"), "13/06/2024 21");

  // An absent value is null wherever it is written, and empty as text.
  EXPECT_EQ(Date{}.MarshalJSON(), "null");
  // MarshalText of an absent value gives "null", while ToText and String give the empty string.
  EXPECT_EQ(Time{}.MarshalText(), "null");
  EXPECT_EQ(DateTime{}.ToText("YYYY"), "");
  EXPECT_EQ(DateTimeSecond{}.String(), "");
}

// Trailing zeros of the nanoseconds are trimmed, so 250000000 shows as ".25" and 1 as
// ".000000001"; zero nanoseconds show no fraction at all.
TEST(NullableTime, StringIsTheLongForm) {
  const struct {
    Instant t;
    std::string want;
  } cases[] = {
      {{2024, 6, 13, 21, 30, 15}, "2024-06-13 21:30:15 +0000 UTC"},
      {{2024, 6, 13, 21, 30, 15, 250000000}, "2024-06-13 21:30:15.25 +0000 UTC"},
      {{2024, 6, 13, 21, 30, 15, 1}, "2024-06-13 21:30:15.000000001 +0000 UTC"},
      // A zone without a name shows its offset twice.
      {{2024, 6, 13, 21, 30, 15, 0, -5 * kSecondsPerHour}, "2024-06-13 21:30:15 -0500 -0500"},
      {{2024, 6, 13, 0, 0, 0, 0, 5 * kSecondsPerHour + 2700}, "2024-06-13 00:00:00 +0545 +0545"},
      {{0, 1, 1, 9, 5}, "0000-01-01 09:05:00 +0000 UTC"},
  };
  for (const auto& c : cases) EXPECT_EQ(Valid<DateTime>(c.t).String(), c.want);
}

TEST(NullableTime, ReadsTextByItsParser) {
  Date d;
  // Date reads with the lenient date parser, so the day-first "05.06.2024" is accepted as June 5.
  ASSERT_TRUE(d.UnmarshalText("05.06.2024"));
  EXPECT_EQ(d, Valid<Date>({2024, 6, 5}));
  for (std::string_view absent : {"", "null"}) {
    d = Valid<Date>({2024, 6, 5});
    // Both the empty text and "null" clear a value that was set.
    ASSERT_TRUE(d.UnmarshalText(absent));
    EXPECT_EQ(d, Date{}) << absent;
  }
  d = Valid<Date>({2024, 6, 5});
  // A refused text also clears the value rather than keeping the old date.
  EXPECT_FALSE(d.UnmarshalText("31.02.2024"));
  EXPECT_EQ(d, Date{});

  Time t;
  ASSERT_TRUE(t.UnmarshalText("9:05"));
  // "9:05" is read with a one-digit hour and written back with seconds added.
  EXPECT_EQ(t.MarshalText(), "09:05:00");
  EXPECT_FALSE(t.UnmarshalText("24:00"));
  EXPECT_FALSE(t.valid);

  DateTime dt;
  auto refused = dt.UnmarshalText("2024-06-13");
  ASSERT_FALSE(refused);
  // DateTime refuses a date alone with its parser's error text.
  EXPECT_EQ(refused.error().Text(), "unable to parse time: 2024-06-13");
}

// A date late in the day west of UTC is already the next day in UTC; the
// value writes the date of its own zone.
TEST(NullableTime, WritesTheDateOfItsOwnZone) {
  Date d;
  ASSERT_TRUE(d.UnmarshalJSON(R"("2024-06-13T23:30:00-05:00")"));
  EXPECT_EQ(d.MarshalJSON(), R"("2024-06-13")");
  EXPECT_EQ(d.String(), "2024-06-13 23:30:00 -0500 -0500");
}

// before is the value a read starts from, so each case shows whether the read keeps, replaces or
// clears a value already set; an empty error means the read succeeds.
struct JsonCase {
  std::string_view json;
  Date before;
  std::string error;  // empty: none
  Date after;
};

TEST(NullableTime, ReadsJson) {
  const Date old = Valid<Date>({2020, 1, 2});
  // A time kept with valid false, as the object form with "Valid":false leaves it.
  Date kept_invalid;
  kept_invalid.time = {2024, 6, 5, 10, 0, 0, 0, 2 * kSecondsPerHour};
  // Valid with the zero time, as an object whose Time is not RFC 3339 leaves it, alongside its
  // error.
  Date zero_but_valid;
  zero_but_valid.valid = true;
  const JsonCase cases[] = {
      {"null", old, "", Date{}},
      {R"("2024-06-05")", Date{}, "", Valid<Date>({2024, 6, 5})},
      {R"( "05.06.2024" )", Date{}, "", Valid<Date>({2024, 6, 5})},
      {R"("")", old, "", Date{}},
      {R"("null")", old, "", Date{}},
      {R"("31.02.2024")", old,
       R"(parsing time "31.02.2024" as "YYYY-MM-DD±hh:mm": cannot parse "31.02.2024" as "YYYY")",
       Date{}},
      // Escapes are not decoded: the text is read as it was written.
      {R"("2024\/06\/05")", old,
       R"(parsing time "2024\\/06\\/05" as "YYYY-MM-DD±hh:mm": cannot parse "\\/06\\/05" as "-")",
       Date{}},
      {R"({"Time":"2024-06-05T10:00:00Z","Valid":true})", Date{}, "",
       Valid<Date>({2024, 6, 5, 10})},
      // Valid false keeps the time it was given, and the value stays absent.
      {R"({"Valid":false,"Time":"2024-06-05T10:00:00+02:00","Other":1})", old, "", kept_invalid},
      // A time that is not RFC 3339 is stored as the zero time, with its error.
      {R"({"Time":"05.06.2024","Valid":true})", old,
       R"(parsing time "05.06.2024": not RFC 3339 text)", zero_but_valid},
      // Members of other kinds, or missing, change nothing.
      {R"({"Time":1,"Valid":true})", old,
       R"(json: unmarshalling object into Date requires key "Time" to be a string and key "Valid" to be a boolean; found number and boolean, respectively)",
       old},
      {R"({"Time":"2024-06-05T10:00:00Z"})", old,
       R"(json: unmarshalling object into Date requires key "Time" to be a string and key "Valid" to be a boolean; found string and nothing, respectively)",
       old},
      {R"({"time":"2024-06-05T10:00:00Z","valid":"yes"})", old,
       R"(json: unmarshalling object into Date requires key "Time" to be a string and key "Valid" to be a boolean; found nothing and nothing, respectively)",
       old},
      // Other kinds of values make it absent.
      {"20240605", old, "json: cannot unmarshal number into Date", Date{}},
      {"true", old, "json: cannot unmarshal boolean into Date", Date{}},
      {R"(["2024-06-05"])", old, "json: cannot unmarshal array into Date", Date{}},
  };
  for (const auto& c : cases) {
    Date d = c.before;
    auto status = d.UnmarshalJSON(c.json);
    // Success maps to the empty string so that one expectation covers both outcomes.
    EXPECT_EQ(status ? "" : status.error().Text(), c.error) << c.json;
    EXPECT_EQ(d, c.after) << c.json;
  }

  // Text that is not JSON at all changes nothing.
  Date d = old;
  // Unfinished JSON fails and leaves d as it was, unlike a refused date string, which clears it.
  EXPECT_FALSE(d.UnmarshalJSON(R"({"Time":)"));
  EXPECT_EQ(d, old);
  // A stored time with valid false still marshals as null, and ValueOrZero hides it behind the
  // zero Instant.
  EXPECT_EQ(kept_invalid.MarshalJSON(), "null");
  EXPECT_EQ(kept_invalid.ValueOrZero(), Instant{});
}

TEST(NullableTime, GivesAndScansDriverValues) {
  const Instant t{2024, 6, 5, 10, 0, 0, 0, 2 * kSecondsPerHour};
  // A valid value gives its Instant as the driver value; an absent one gives a null.
  EXPECT_EQ(Valid<Date>(t).Value(), DriverValue(t));
  EXPECT_EQ(Date{}.Value(), DriverValue(nullptr));
  EXPECT_EQ(Valid<Time>(t).ValueOrZero(), t);

  // Each row scans the same driver value into a Time and into a Date, so the rows show where the
  // two types differ.
  const struct {
    DriverValue in;
    std::string time_error;  // as Time scans it; empty: none
    Time time_after;
    std::string date_error;  // as Date scans it
    Date date_after;
  } cases[] = {
      {nullptr, "", Time{}, "", Date{}},
      {t, "", Valid<Time>(t), "", Valid<Date>(t)},
      // Only Time reads texts.
      {std::string("9:05"), "", Valid<Time>({0, 1, 1, 9, 5}),
       R"(cannot scan string ("9:05") into Date)", Date{}},
      {std::string(""), "", Time{}, R"(cannot scan string ("") into Date)", Date{}},
      {std::string("25:00"), R"(parsing time "25:00": hour out of range)", Time{},
       R"(cannot scan string ("25:00") into Date)", Date{}},
      {std::int64_t{42}, "cannot scan int64 (42) into Time", Time{},
       "cannot scan int64 (42) into Date", Date{}},
      {1.5, "cannot scan float64 (1.5) into Time", Time{}, "cannot scan float64 (1.5) into Date",
       Date{}},
      {true, "cannot scan bool (true) into Time", Time{}, "cannot scan bool (true) into Date",
       Date{}},
      {std::vector<std::uint8_t>{'0', '9'}, R"(cannot scan bytes ("09") into Time)", Time{},
       R"(cannot scan bytes ("09") into Date)", Date{}},
  };
  // Both start valid (Time at 01:00, Date on 2000-01-01); in every row shown, the value ends
  // either replaced by the scanned time or absent, whether or not the scan failed.
  for (const auto& c : cases) {
    Time time = Valid<Time>({0, 1, 1, 1});
    auto ts = time.Scan(c.in);
    EXPECT_EQ(ts ? "" : ts.error().Text(), c.time_error) << Describe(c.in);
    EXPECT_EQ(time, c.time_after) << Describe(c.in);
    Date date = Valid<Date>({2000, 1, 1});
    auto ds = date.Scan(c.in);
    EXPECT_EQ(ds ? "" : ds.error().Text(), c.date_error) << Describe(c.in);
    EXPECT_EQ(date, c.date_after) << Describe(c.in);
  }
}

// Checked at compile time: only Date has SetValid, and the build fails if another type gains one
// or Date loses it.
template <class T>
concept HasSetValid = requires(T v) { v.SetValid(Instant{}); };
static_assert(HasSetValid<Date> && !HasSetValid<DateTime> && !HasSetValid<DateTimeSecond> &&
              !HasSetValid<Time>);

TEST(NullableTime, DateSetValid) {
  Date d;
  // 23:00 at -03:00 is 02:00 on June 6 in UTC, yet the value writes June 5, the date in its own
  // zone.
  d.SetValid({2024, 6, 5, 23, 0, 0, 0, -3 * kSecondsPerHour});
  EXPECT_TRUE(d.valid);
  EXPECT_EQ(d.MarshalJSON(), R"("2024-06-05")");
}

}  // namespace
}  // namespace tavro::pelk::dttm
