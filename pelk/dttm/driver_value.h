// A value as an SQL driver hands it over and takes it back: the small set of
// kinds that drivers agree on. The value types give theirs with Value and
// read one with Scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "pelk/dttm/date_format.h"

namespace tavro::pelk::dttm {

// Null (the first kind, so that a default value is null), an integer, a
// floating-point number, a boolean, bytes, a text or a point in time.
using DriverValue = std::variant<std::nullptr_t, std::int64_t, double, bool,
                                 std::vector<std::uint8_t>, std::string, Instant>;

// The kind and the value, for errors: `int64 (42)`, `string ("x")`.
std::string Describe(const DriverValue& value);

}  // namespace tavro::pelk::dttm
