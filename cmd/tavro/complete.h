// Completion of the workspace's names for the shell.
#pragma once

#include <string>
#include <string_view>

namespace tavro::cmd {

// `text` as a shell reads it back as one word: unchanged without blanks,
// tabs and quotes, else in single quotes with each single quote written as
// '\''.
std::string Quote(std::string_view text);

}  // namespace tavro::cmd
