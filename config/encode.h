// Our own TOML writer for the configuration file. A general TOML library
// would sort keys on output, and the file's keys have a fixed order.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "config/config.h"

namespace tavro::config {

// The file's whole text. Fails for text that is not valid UTF-8 (TOML
// cannot hold it) and for an expiry that RFC 3339 cannot write.
Result<std::string> Encode(const Config& cfg);

// A TOML basic string in double quotes; `text` must be valid UTF-8.
std::string QuoteString(std::string_view text);
// A key as written in a table name: bare when it can be, quoted otherwise.
std::string QuoteKey(std::string_view key);

}  // namespace tavro::config
