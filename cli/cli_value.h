// Text to flag values, in the forms the command line and environment
// variables use.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "cli/cli.h"

namespace tavro::cli {

// 1, t, T, TRUE, true, True and their false counterparts.
Result<bool> ParseBool(std::string_view text);
// Decimal, with an optional sign.
Result<std::int64_t> ParseInt(std::string_view text);
// Decimal numbers each followed by a unit (h, m, s, ms, us, ns), such as
// "1h30m" or "1.5s", with an optional sign; "0" needs no unit.
Result<std::chrono::nanoseconds> ParseDuration(std::string_view text);
// The pieces between commas, empty ones kept.
std::vector<std::string> SplitList(std::string_view text);
// The text between double quotes, for error messages.
std::string Quoted(std::string_view text);

// The zero value of the flag's kind.
FlagValue ZeroValue(const Flag& flag);
// Parses `text` by the flag's kind into `v`: replaces a single value,
// appends the pieces of a list. The error says only what is wrong with the
// text; the caller names the flag.
Status SetValue(FlagValue& v, std::string_view text);

}  // namespace tavro::cli
