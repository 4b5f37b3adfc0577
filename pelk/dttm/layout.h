// Reading a point in time by one fixed layout, the building block of the
// lenient parsers. Written by hand rather than with a pattern library or
// strptime: the layouts are few and fixed, strptime depends on the locale,
// and the errors must say where the text and the layout parted.
#pragma once

#include <string_view>

#include "base/error.h"
#include "pelk/dttm/date_format.h"

namespace tavro::pelk::dttm {

// Reads all of `text` by `layout`, whose tokens are:
//   YYYY        a year of exactly four digits
//   YY          a year of two digits: 69 to 99 are 1969 to 1999, 00 to 68 are 2000 to 2068
//   MM, DD      a month (1 to 12) or a day (one that exists in its month) of two digits
//   hh          an hour of one or two digits, 0 to 23
//   mm, ss      a minute or a second of two digits, 0 to 59; a decimal fraction
//               (after "." or ",", digits past the ninth dropped) may follow ss
//   .fffffffff  such a fraction, or nothing
//   ±hh:mm      a zone offset: a sign, two digits of hours (to 23), ":", two of minutes
//   TZD         "Z" for UTC, or a zone offset
// Every other character must be matched as it is. Fields that the layout
// lacks are zero, month and day one; without a zone the result is in UTC.
//
// The errors name the input: `parsing time "x" as "L": cannot parse "rest"
// as "token"`, `parsing time "x": month out of range`, `parsing time "x":
// extra text: "rest"`.
Result<Instant> ParseLayout(std::string_view layout, std::string_view text);

}  // namespace tavro::pelk::dttm
