// The lenient parsers behind the four value types: each tries its layouts
// (see layout.h for their tokens) in order and takes the first that reads
// the whole text. Four-digit years are tried day first, two-digit years
// month first, as people in the service's markets write them.
#pragma once

#include <string_view>

#include "base/error.h"
#include "pelk/dttm/date_format.h"

namespace tavro::pelk::dttm {

// A calendar date, by day-first, month-first and year-first layouts, also
// with a time and a zone (which stay in the value). When every layout fails,
// the error is that of the last one.
Result<Instant> ParseDateFromString(std::string_view text);

// A date and a time to the minute or the second, or RFC 3339. A date alone
// fails: "unable to parse time: <text>".
Result<Instant> ParseDateTimeFromString(std::string_view text);

// A time of day, "9:05" to "09:05:00.5+03:00", on January 1 of year 0. When
// every layout fails, the error is that of the last one.
Result<Instant> ParseTimeFromString(std::string_view text);

}  // namespace tavro::pelk::dttm
