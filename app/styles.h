// The program's text styles, the same on every screen. Colours are numbers
// of the terminal's palette: 9 is bright red, 12 bright blue.
#pragma once

#include "term/layout.h"
#include "term/style.h"

namespace tavro::app::styles {

// The product name, the item title in the detail heading, comment authors.
inline constexpr term::Style kBold{.bold = true};
// The header's workspace and user, "Loading…", empty lists, comment times,
// the board's more-line, a cycle's dates.
inline constexpr term::Style kFaint{.faint = true};
// The error line.
inline constexpr term::Style kRed{.fg = 9};
// The items title, the item code in the detail heading, "Comments", the
// composer's title, the board's column heads.
inline constexpr term::Style kTitle{.bold = true, .fg = 12};

// The tab labels: the inactive one plain, the active one bold and
// underlined, each with a blank on either side.
term::BoxStyle Tab();
term::BoxStyle ActiveTab();
// The board's cards, 26 cells wide inside the border, and the one under the
// cursor.
term::BoxStyle Card();
term::BoxStyle SelectedCard();

}  // namespace tavro::app::styles
