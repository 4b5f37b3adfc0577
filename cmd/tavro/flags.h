// Short ways to describe the flags of tavro's commands; usage texts come
// from the catalogue in the current language.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"

namespace tavro::cmd {

cli::Flag TextFlag(std::string name, std::vector<std::string> aliases, std::string_view usage_key);
cli::Flag BoolFlag(std::string name, std::vector<std::string> aliases, std::string_view usage_key);
cli::Flag ListFlag(std::string name, std::vector<std::string> aliases, std::string_view usage_key);

}  // namespace tavro::cmd
