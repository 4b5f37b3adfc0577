// Text from the service on its way to the terminal. A title or comment could
// carry escape sequences that move the cursor, retitle the window or worse;
// they are shown as U+FFFD instead, as are bytes that are not UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tavro::cmd {

// For one line or one cell of a table: tabs and line ends become blanks.
std::string SafeLine(std::string_view text);

// For a multi-line text: tabs and line ends keep their meaning, and a
// carriage return before a line end is dropped.
std::string SafeText(std::string_view text);

}  // namespace tavro::cmd
