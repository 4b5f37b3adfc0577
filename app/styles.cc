/*
 * Box styles built on one blank of padding per side. The tabs are plain or bold and underlined;
 * the cards are bordered at 26 cells; the selected card is also bold, with a border in palette
 * colour 12.
 */
#include "app/styles.h"

namespace tavro::app::styles {

namespace {

constexpr term::Padding kSides{.right = 1, .left = 1};
constexpr int kCardWidth = 26;

}  // namespace

term::BoxStyle Tab() { return term::BoxStyle{.padding = kSides}; }

term::BoxStyle ActiveTab() {
  return term::BoxStyle{.text = {.bold = true, .underline = true}, .padding = kSides};
}

term::BoxStyle Card() {
  return term::BoxStyle{
      .padding = kSides, .border = term::BorderKind::kNormal, .width = kCardWidth};
}

term::BoxStyle SelectedCard() {
  term::BoxStyle s = Card();
  s.text.bold = true;
  s.border_style.fg = 12;
  return s;
}

}  // namespace tavro::app::styles
