#include "work/date.h"

#include "base/fold.h"
#include "i18n/i18n.h"

namespace tavro::work {

namespace {

Date LocalDate(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The next calendar day, not 24 hours on: a day with a clock change in it
// is shorter or longer than that.
Date NextDay(Date d) {
  if (++d.day <= DaysInMonth(d.year, d.month)) return d;
  d.day = 1;
  if (++d.month <= 12) return d;
  d.month = 1;
  ++d.year;
  return d;
}

}  // namespace

Result<Date> ParseDateAt(std::string_view text, std::time_t now) {
  const std::string word = ToLower(text);
  if (word == "today" || word == "bugün") return LocalDate(now);
  if (word == "tomorrow" || word == "yarın") return NextDay(LocalDate(now));
  auto date = tavro::ParseDate(text);
  if (!date) return Fail(i18n::T("err.date", text));
  return *date;
}

Result<Date> ParseDate(std::string_view text) { return ParseDateAt(text, std::time(nullptr)); }

}  // namespace tavro::work
