/*
 * Parses date, date-time and time-of-day text by trying a fixed list of layouts in order through
 * ParseLayout. FirstThatFits returns the first layout that reads the text; when none does, only
 * the last layout's error is kept. The date-time parser replaces that error with its own message
 * naming the text.
 */
#include "pelk/dttm/parsers.h"

#include <span>
#include <string>

#include "pelk/dttm/layout.h"

namespace tavro::pelk::dttm {

namespace {

constexpr std::string_view kRFC3339 = "YYYY-MM-DDThh:mm:ssTZD";

// Day-first comes before month-first, so "01.02.2024" reads as 1 February; for two-digit years the
// month-first layout comes first.
constexpr std::string_view kDateLayouts[] = {
    "DD.MM.YYYY", "DD/MM/YYYY",       "DD-MM-YYYY",           //
    "MM.DD.YYYY", "MM/DD/YYYY",       "MM-DD-YYYY",           //
    "YYYY.MM.DD", "YYYY/MM/DD",       "YYYY-MM-DD",           //
    "MM-DD-YY",   "DD-MM-YY",         "YYYY-MM-DD hh:mm:ss",  //
    kRFC3339,     "YYYY-MM-DD±hh:mm",
};

constexpr std::string_view kDateTimeLayouts[] = {
    "DD.MM.YYYY hh:mm",
    "DD/MM/YYYY hh:mm",
    "DD-MM-YYYY hh:mm",
    "MM.DD.YYYY hh:mm",
    "MM/DD/YYYY hh:mm",
    "MM-DD-YYYY hh:mm",
    "YYYY.MM.DD hh:mm",
    "YYYY/MM/DD hh:mm",
    "YYYY-MM-DD hh:mm",
    "DD.MM.YYYY hh:mm:ss",
    "DD/MM/YYYY hh:mm:ss",
    "DD-MM-YYYY hh:mm:ss",
    "MM.DD.YYYY hh:mm:ss",
    "MM/DD/YYYY hh:mm:ss",
    "MM-DD-YYYY hh:mm:ss",
    "YYYY.MM.DD hh:mm:ss",
    "YYYY/MM/DD hh:mm:ss",
    "YYYY-MM-DD hh:mm:ss",
    kRFC3339,
};

constexpr std::string_view kTimeLayouts[] = {
    "hh:mm",
    "hh:mm:ss",
    "hh:mm:ss±hh:mm",
    "hh:mm:ss.fffffffff±hh:mm",
};

// These counts also keep every list non-empty, which FirstThatFits needs for first(size() - 1) and
// back().
static_assert(std::size(kDateLayouts) == 14 && std::size(kDateTimeLayouts) == 19 &&
              std::size(kTimeLayouts) == 4);

// The first layout that reads `text`, else the last layout's error.
Result<Instant> FirstThatFits(std::span<const std::string_view> layouts, std::string_view text) {
  // Failures of the earlier layouts are dropped.
  for (std::string_view layout : layouts.first(layouts.size() - 1))
    if (auto t = ParseLayout(layout, text)) return t;
  // The last layout is tried on its own, so that its error is the one returned.
  return ParseLayout(layouts.back(), text);
}

}  // namespace

Result<Instant> ParseDateFromString(std::string_view text) {
  return FirstThatFits(kDateLayouts, text);
}

Result<Instant> ParseDateTimeFromString(std::string_view text) {
  auto t = FirstThatFits(kDateTimeLayouts, text);
  if (!t) return Fail("unable to parse time: " + std::string(text));
  return t;
}

Result<Instant> ParseTimeFromString(std::string_view text) {
  return FirstThatFits(kTimeLayouts, text);
}

}  // namespace tavro::pelk::dttm
