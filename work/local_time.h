// Points in time as people read them: the service writes times with its own
// offset, and both programs show them in the user's time zone.
#pragma once

#include <string>

#include "base/civil_time.h"

namespace tavro::work {

// "YYYY-MM-DD HH:MM" in the local time zone; the date as written when the
// time cannot be converted.
std::string LocalMinute(const DateTime& t);

}  // namespace tavro::work
