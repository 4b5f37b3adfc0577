// Due dates as users type them.
#pragma once

#include <ctime>
#include <string_view>

#include "base/civil_time.h"
#include "base/error.h"

namespace tavro::work {

// "today"/"bugün" and "tomorrow"/"yarın" in any case, as calendar dates of
// the local time zone; otherwise exactly "YYYY-MM-DD", a date that exists,
// taken as it is whatever the time zone. Anything else fails with the
// catalogue's date message.
Result<Date> ParseDate(std::string_view text);

// The same with `now` as the current time.
Result<Date> ParseDateAt(std::string_view text, std::time_t now);

}  // namespace tavro::work
