// Drawing the board. Only what fits is built: the columns in view and, in
// each, the cards down to the first that does not fit, so a frame costs the
// same for 20 cards as for 2,000.
#include <algorithm>
#include <string>

#include "app/board.h"
#include "app/styles.h"
#include "i18n/i18n.h"
#include "term/layout.h"
#include "term/text.h"

namespace tavro::app {

namespace {

constexpr int kCardText = 24;  // a card's width less its border and padding

// The title cut to its first kTitleLimit - 1 code points and "…" when it
// has more than kTitleLimit.
std::string CardTitle(const std::string& title) {
  std::u32string runes = term::ToRunes(title);
  if (runes.size() <= static_cast<std::size_t>(kTitleLimit)) return title;
  runes.resize(kTitleLimit - 1);
  return term::FromRunes(runes) + "…";
}

// The code, " · " and the owner when there is one, then the title. Text
// from the service is sanitised before it is wrapped, so that a line break
// in a title cannot add lines to the card.
term::Block CardView(const ListedItem& card, bool selected) {
  std::string head = card.Code;
  if (card.OwnerName) head += " · " + *card.OwnerName;
  term::Block text = term::Wrapped(term::Sanitize(head), kCardText);
  text.Append(term::Wrapped(term::Sanitize(CardTitle(card.Title)), kCardText));
  return term::Box(selected ? styles::SelectedCard() : styles::Card(), text);
}

// `line` cut or filled to exactly one column's width.
term::Line Cell(const term::Line& line) {
  return term::PadRight(term::Truncate(line, kColumnWidth), kColumnWidth);
}

// The columns side by side, aligned at the top. Every line of a column is
// exactly one column wide (a card is as wide as a column), so nothing is
// measured again here.
term::Block SideBySide(const std::vector<term::Block>& columns) {
  std::size_t height = 0;
  for (const term::Block& c : columns) height = std::max(height, c.lines.size());
  const term::Line blank(std::string(kColumnWidth, ' '));
  term::Block out;
  out.lines.resize(height);
  for (std::size_t y = 0; y < height; ++y)
    for (const term::Block& c : columns) out.lines[y].Append(y < c.lines.size() ? c.lines[y] : blank);
  return out;
}

}  // namespace

const term::Block& Board::Drawn(int c, int k) const {
  if (drawn.size() != cols.size()) drawn.assign(cols.size(), {});
  std::vector<term::Block>& column = drawn[static_cast<std::size_t>(c)];
  const std::vector<ListedItem>& cards = cols[static_cast<std::size_t>(c)];
  if (column.size() != cards.size()) column.assign(cards.size(), {});
  term::Block& card = column[static_cast<std::size_t>(k)];
  if (card.lines.empty()) card = CardView(cards[static_cast<std::size_t>(k)], false);
  return card;
}

term::Block Board::View(int width, int height) const {
  if (cols.empty()) return term::Block{{term::Line(i18n::T("ls.none"), styles::kFaint)}};
  const int n = static_cast<int>(cols.size());
  const int shown = std::clamp(width / kColumnWidth, 1, n);
  const int first = std::clamp(col - shown / 2, 0, n - shown);

  std::vector<term::Block> columns;
  columns.reserve(static_cast<std::size_t>(shown));
  for (int c = first; c < first + shown; ++c) {
    const std::vector<ListedItem>& cards = cols[static_cast<std::size_t>(c)];
    const int count = static_cast<int>(cards.size());
    const bool cursor_here = c == col && row < count;
    // In the cursor's column the shown cards end with the cursor's: as many
    // before it as fit with it below the head, by the cards' real heights.
    int start = 0;
    if (cursor_here) {
      start = row;
      int used = 1 + Drawn(c, row).Height();  // as high as when selected
      while (start > 0) {
        const int h = Drawn(c, start - 1).Height();
        if (used + h > height) break;
        used += h;
        --start;
      }
    }
    term::Block block;
    const std::string head = states[static_cast<std::size_t>(c)].Label + " (" +
                             std::to_string(count) + ")";
    block.Append(Cell(term::Line(term::Sanitize(head), styles::kTitle)));
    int used = 1;
    for (int k = start; k < count; ++k) {
      const bool selected = cursor_here && k == row;
      const term::Block& card = Drawn(c, k);
      // The card under the cursor is drawn even when the window is too
      // short for it, rather than hidden behind the more-line.
      if (used + card.Height() > height && !selected) {
        block.Append(Cell(term::Line(i18n::T("tui.more", count - k), styles::kFaint)));
        break;
      }
      used += card.Height();
      block.Append(selected ? CardView(cards[static_cast<std::size_t>(k)], true) : card);
    }
    // The more-line may take the line after the last that fits, and no
    // column takes more: a card under the cursor that is taller than the
    // window allows is cut there, and the lines below the board stay.
    block.lines.resize(static_cast<std::size_t>(std::min(block.Height(), height + 1)));
    columns.push_back(std::move(block));
  }
  return SideBySide(columns);
}

}  // namespace tavro::app
