// Reading the configuration file's TOML text into the record.
#pragma once

#include <string_view>

#include "base/error.h"
#include "config/config.h"

namespace tavro::config {

// Keys that the text holds replace the values in `cfg`, missing keys leave
// them and unknown keys are ignored. A syntax error or a value of the wrong
// type fails with its line and column in `path`.
Status Decode(std::string_view text, std::string_view path, Config& cfg);

}  // namespace tavro::config
