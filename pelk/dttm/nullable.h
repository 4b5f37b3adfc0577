// The four nullable date and time values: Date, DateTime (to the minute),
// DateTimeSecond and Time (a time of day). Each is one point in time and a
// validity flag, where invalid means absent: null in JSON, the text null,
// NULL for an SQL driver. They share every operation and differ only in
// their default pattern, their parser, and what they accept from a driver,
// so one template serves all four.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "pelk/dttm/date_format.h"
#include "pelk/dttm/driver_value.h"
#include "pelk/dttm/parsers.h"

namespace tavro::pelk::dttm {

// What sets each of the four types apart.
struct Kind {
  std::string_view name;
  DtFormat pattern;  // the default
  Result<Instant> (*parse)(std::string_view text);
  bool scans_text;     // Scan reads a text too
  bool has_set_valid;  // Date alone has SetValid
};

template <const Kind& K>
class NullableTime {
 public:
  // The zero time while invalid, except after an object {"Time", "Valid"}
  // that said invalid and gave a time, which is kept.
  Instant time;
  bool valid = false;

  // The point in time when valid, else the zero time.
  Instant ValueOrZero() const { return valid ? time : Instant{}; }
  // For an SQL driver: the point in time when valid, else null.
  DriverValue Value() const {
    if (!valid) return nullptr;
    return time;
  }

  // LongForm of the point in time when valid, else the empty text.
  std::string String() const;
  // DateFormat by `pattern`, or by the type's own when it is empty; the
  // empty text when invalid.
  std::string ToText(DtFormat pattern) const;
  // A JSON string by the type's pattern when valid, else null.
  std::string MarshalJSON() const;
  // The text by the type's pattern when valid, else "null".
  std::string MarshalText() const;

  // The empty text and "null" make the value invalid; any other text is read
  // by the type's parser, and a text that does not parse leaves the value
  // invalid with the parser's error.
  Status UnmarshalText(std::string_view text);
  // null makes the value invalid. A string is read as text, from its JSON
  // form with only the enclosing quotes taken off: escapes stay as written.
  // An object needs a string "Time", read strictly as RFC 3339, and a
  // boolean "Valid", both stored even when the time does not parse (then the
  // zero time, and the error). Any other value fails and makes it invalid;
  // an object without those members, or text that is not JSON, fails and
  // changes nothing.
  Status UnmarshalJSON(std::string_view json);
  // Null makes the value invalid, a point in time valid; Time also reads a
  // text as UnmarshalText does. Anything else fails and leaves the value
  // invalid.
  Status Scan(const DriverValue& value);

  void SetValid(const Instant& t) requires(K.has_set_valid) {
    time = t;
    valid = true;
  }

  friend bool operator==(const NullableTime&, const NullableTime&) = default;

 private:
  Status fromText(std::string_view text);
  void Clear() {
    time = Instant{};
    valid = false;
  }
};

inline constexpr Kind kDate{"Date", "YYYY-MM-DD", ParseDateFromString, false, true};
inline constexpr Kind kDateTime{"DateTime", "YYYY-MM-DD hh:mm", ParseDateTimeFromString, false,
                                false};
inline constexpr Kind kDateTimeSecond{"DateTimeSecond", "YYYY-MM-DD hh:mm:ss",
                                      ParseDateTimeFromString, false, false};
inline constexpr Kind kTime{"Time", "hh:mm:ss", ParseTimeFromString, true, false};

using Date = NullableTime<kDate>;
using DateTime = NullableTime<kDateTime>;
using DateTimeSecond = NullableTime<kDateTimeSecond>;
using Time = NullableTime<kTime>;

extern template class NullableTime<kDate>;
extern template class NullableTime<kDateTime>;
extern template class NullableTime<kDateTimeSecond>;
extern template class NullableTime<kTime>;

}  // namespace tavro::pelk::dttm
