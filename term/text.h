// Measuring and cutting text as a terminal shows it. Widths are in cells:
// wide characters take two, combining marks none. Text from the service may
// hold anything, so every control character counts, and is drawn, as one
// cell: a tab, a line feed or a carriage return, which only space words
// apart in one line, as a blank, and any other as a visible placeholder
// (Sanitize, through which the service's one-line texts are laid out, takes
// a carriage return and line feed for one line end, one blank, as tavro
// prints a cell). The controls are those that tavro neutralises too
// (base/safe_text.h), the bidirectional overrides and isolates, the
// characters that draw as nothing and the noncharacters among them; the
// other format characters (joiners, bidirectional marks) are dropped, since
// a joiner that made the terminal fuse two characters into one would move
// all that follows it off the cells counted for it: nothing that reaches the
// screen can move the cursor, change the terminal's state or reorder the
// text around it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavro::term {

// What stands in for a bad byte or a control character other than a tab.
inline constexpr char32_t kPlaceholder = 0xFFFD;

// C0 controls, DEL, C1 controls, the line and paragraph separators, the
// bidirectional embeddings, overrides and isolates, the characters that
// draw as nothing and the noncharacters: IsNeutralised.
bool IsControl(char32_t r);
// What is drawn for the control character `r`: a blank for a tab, a line
// feed or a carriage return, which only space words apart in one line of
// text (as tavro prints a cell), else the placeholder.
inline char32_t ControlStandIn(char32_t r) {
  return r == U'\t' || r == U'\n' || r == U'\r' ? U' ' : kPlaceholder;
}
// Format characters (Unicode's category Cf). Those that are not IsControl,
// which every caller asks first (joiners, bidirectional marks), are left out
// of what is drawn.
bool IsFormat(char32_t r);
// Cells taken by `r` as drawn: 0 for marks and format characters, 2 for wide
// characters, 1 otherwise (a control character is drawn as its stand-in);
// 0 for a value past U+10FFFF, which is no character.
int RuneWidth(char32_t r);
int DisplayWidth(std::string_view s);

// `s` with bad bytes replaced by the placeholder, control characters by
// their stand-ins (a carriage return and line feed by one blank) and format
// characters removed.
std::string Sanitize(std::string_view s);

// `s` cut to at most `width` cells, ending in `tail` when it was cut. When
// not even the tail fits, the text is cut without it.
std::string Truncate(std::string_view s, int width, std::string_view tail = "…");

// Tabs replaced by blanks up to the next multiple of `tab_width` columns.
std::string ExpandTabs(std::string_view line, int tab_width = 4);

// `n` blanks, none for a negative `n`: the padding of a cell.
inline std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n > 0 ? n : 0), ' '); }

// `s` split at line breaks (a carriage return before a line feed is dropped),
// tabs expanded and each line sanitised.
std::vector<std::string> SplitLines(std::string_view s);

// Word wrap to `width` cells: lines break at blanks, which are dropped at the
// break; a word wider than a line is broken between characters. Line breaks
// in `s` are kept, and each line is sanitised as by SplitLines.
std::vector<std::string> Wrap(std::string_view s, int width);

std::u32string ToRunes(std::string_view s);
std::string FromRunes(std::u32string_view runes);
int DisplayWidth(std::u32string_view runes);

}  // namespace tavro::term
