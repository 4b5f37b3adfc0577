// Calendar dates and points in time as the service writes them: civil fields
// rather than std::chrono types, because the zero values (0001-01-01 and
// 0001-01-01T00:00:00Z) and years up to 9999 with any offset must survive a
// round trip, and a nanosecond time_point cannot hold them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tavro {

struct Date {
  int year = 1;
  int month = 1;
  int day = 1;

  bool IsZero() const { return year == 1 && month == 1 && day == 1; }
  friend bool operator==(const Date&, const Date&) = default;
};

struct DateTime {
  int year = 1;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int nanosecond = 0;
  int offset_seconds = 0;  // east of UTC; kept as written

  bool IsZero() const;
  Date DatePart() const { return Date{year, month, day}; }
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

int DaysInMonth(int year, int month);

// Exactly "YYYY-MM-DD", a date that exists.
Result<Date> ParseDate(std::string_view text);
// "YYYY-MM-DD"; years outside 0-9999 are written with as many digits as they need.
std::string FormatDate(const Date& d);

// RFC 3339: "YYYY-MM-DDTHH:MM:SS", an optional fraction (digits past the
// ninth are dropped), then "Z" or "+HH:MM"/"-HH:MM" under 24 hours.
Result<DateTime> ParseDateTime(std::string_view text);
// RFC 3339 with as many fraction digits as the value needs and "Z" for a
// zero offset. Fails for years outside 0-9999 and offsets of 24 hours or more.
Result<std::string> FormatDateTime(const DateTime& t);

}  // namespace tavro
