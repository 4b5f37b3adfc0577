// Pieces shared by the text fields: what may be typed or pasted into them,
// and where words begin and end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavro::term {

// The characters of `text` that a field takes: control and format characters
// are dropped, tabs become blanks, and line breaks (also "\r\n" and "\r")
// stay only in a multi-line field (a one-line field gets a blank for each).
std::u32string Insertable(std::string_view text, bool multiline);

// The start of the word before `pos`, skipping blanks first.
std::size_t WordStart(std::u32string_view s, std::size_t pos);
// The end of the word after `pos`, skipping blanks first.
std::size_t WordEnd(std::u32string_view s, std::size_t pos);

}  // namespace tavro::term
