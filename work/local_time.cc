/*
 * Converts a service time, written with its own UTC offset, into "YYYY-MM-DD HH:MM" in the local
 * zone. The civil fields minus the offset give seconds since the epoch, which localtime_r splits
 * again.
 */
#include "work/local_time.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace tavro::work {

std::string LocalMinute(const DateTime& t) {
  const std::chrono::sys_days day = std::chrono::year{t.year} / t.month / t.day;
  // For 10:00:00 at offset +03:00 (10800 seconds), this gives 07:00:00 UTC on that day.
  const auto when = static_cast<std::time_t>(std::chrono::sys_seconds(day).time_since_epoch().count() +
                                             t.hour * 3600 + t.minute * 60 + t.second - t.offset_seconds);
  std::tm local{};
  if (!::localtime_r(&when, &local)) return FormatDate(t.DatePart());
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min);
}

}  // namespace tavro::work
