// Writing a point in time: the readable patterns of DateFormat, from which
// the four value types make their JSON and text forms, and the standard long
// form that String gives. A point in time carries the fields of its own zone,
// so it is written in that zone without any conversion.
#pragma once

#include <string>
#include <string_view>

#include "base/civil_time.h"

namespace tavro::pelk::dttm {

// A point in time with its zone: a fixed offset east of UTC, where a zero
// offset is UTC itself. The zero value is the first instant of year 1, UTC.
using Instant = tavro::DateTime;

// A pattern for DateFormat.
using DtFormat = std::string_view;

// `pattern` with its tokens replaced by fields of `t`: YYYY (the year in four
// digits), DD and D (the day with and without a leading zero), MM and M (the
// month), hh (the hour, 00 to 23), mm and m (the minute), ss and s (the
// second). Within a run of one letter the longer token is taken first, so
// "DDD" is the two-digit day and then the day without a zero; every other
// character is copied unchanged.
std::string DateFormat(DtFormat pattern, const Instant& t);

// "2024-06-05 09:05:00.25 -0700 -0700": the date, the time with a decimal
// fraction only when it is not zero and without trailing zeros, the offset
// as a sign and four digits, and the zone's abbreviation: "UTC" for a zero
// offset, the offset again for a zone that has no name.
std::string LongForm(const Instant& t);

}  // namespace tavro::pelk::dttm
