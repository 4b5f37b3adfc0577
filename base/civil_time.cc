/*
 * Parses and formats calendar dates and RFC 3339 times field by field, without any clock type.
 * Date parsing checks that the day exists in its month, leap years included; time parsing walks a
 * position through the text and fails on anything left over. Formatting trims the fraction and
 * writes a zero offset as "Z".
 */
#include "base/civil_time.h"

#include <cstdio>
#include <cstdlib>

namespace tavro {

namespace {

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Reads exactly `n` digits at `pos`.
bool Digits(std::string_view s, std::size_t pos, int n, int& out) {
  // Fails without writing `out` when the digits would run past the end or any byte is not an ASCII
  // digit.
  if (pos + n > s.size()) return false;
  int v = 0;
  for (int i = 0; i < n; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

bool ParseYMD(std::string_view s, int& y, int& m, int& d) {
  // The month is range-checked before DaysInMonth, which indexes its table by month and needs 1 to
  // 12; the && chain stops short of that call on a bad month.
  return s.size() >= 10 && Digits(s, 0, 4, y) && s[4] == '-' && Digits(s, 5, 2, m) &&
         s[7] == '-' && Digits(s, 8, 2, d) && m >= 1 && m <= 12 && d >= 1 &&
         d <= DaysInMonth(y, m);
}

}  // namespace

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeap(year)) return 29;
  return kDays[month - 1];
}

// True only when every field, offset and nanosecond included, equals the defaults.
bool DateTime::IsZero() const { return *this == DateTime{}; }

Result<Date> ParseDate(std::string_view text) {
  Date d;
  if (text.size() != 10 || !ParseYMD(text, d.year, d.month, d.day))
    return Fail("parsing date \"" + std::string(text) + "\": not a date of the form YYYY-MM-DD");
  return d;
}

std::string FormatDate(const Date& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

Result<DateTime> ParseDateTime(std::string_view s) {
  auto bad = [&] { return Fail("parsing time \"" + std::string(s) + "\": not RFC 3339 text"); };
  DateTime t;
  if (!ParseYMD(s, t.year, t.month, t.day)) return bad();
  if (s.size() < 19 || (s[10] != 'T' && s[10] != 't') || !Digits(s, 11, 2, t.hour) ||
      s[13] != ':' || !Digits(s, 14, 2, t.minute) || s[16] != ':' ||
      !Digits(s, 17, 2, t.second) || t.hour > 23 || t.minute > 59 || t.second > 59)
    return bad();
  std::size_t pos = 19;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    std::size_t start = pos;
    int digits = 0;
    long ns = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      if (digits < 9) {
        ns = ns * 10 + (s[pos] - '0');
        ++digits;
      }
      ++pos;
    }
    if (pos == start) return bad();
    // Scaled by one multiplication rather than one per missing digit, whose
    // chain showed in decoding answers of many times.
    static constexpr long kScale[] = {1000000000, 100000000, 10000000, 1000000, 100000,
                                      10000,      1000,      100,      10,      1};
    // digits is 1 to 9 here, so ".5" gives 5 times kScale[1], 500000000 nanoseconds.
    t.nanosecond = static_cast<int>(ns * kScale[digits]);
  }
  if (pos >= s.size()) return bad();
  if (s[pos] == 'Z' || s[pos] == 'z') {
    ++pos;
  } else if (s[pos] == '+' || s[pos] == '-') {
    int oh, om;
    // Needs "HH:MM" after the sign; "-05:30" gives -(5*3600 + 30*60) = -19800 seconds, and pos
    // then moves past all six bytes.
    if (!Digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
        !Digits(s, pos + 4, 2, om) || oh > 23 || om > 59)
      return bad();
    t.offset_seconds = (oh * 3600 + om * 60) * (s[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return bad();
  }
  if (pos != s.size()) return bad();
  return t;
}

Result<std::string> FormatDateTime(const DateTime& t) {
  if (t.year < 0 || t.year > 9999) return Fail("year outside of range [0,9999]");
  if (std::abs(t.offset_seconds) >= 24 * 3600) return Fail("timezone hour outside of range [0,23]");
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                        t.hour, t.minute, t.second);
  std::string out(buf, n);
  if (t.nanosecond != 0) {
    char frac[16];
    std::snprintf(frac, sizeof frac, ".%09d", t.nanosecond);
    std::string f(frac);
    while (f.back() == '0') f.pop_back();
    out += f;
  }
  if (t.offset_seconds == 0) {
    out += 'Z';
  } else {
    // Whole minutes of the offset: -19800 seconds becomes 330 minutes, written "-05:30".
    int off = std::abs(t.offset_seconds) / 60;
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", t.offset_seconds < 0 ? '-' : '+', off / 60,
                  off % 60);
    out += buf;
  }
  return out;
}

}  // namespace tavro
