// The board: a project's items in one column per workflow state, with a
// cursor on a card. The board's data and cursor are in app/board.cc, its
// drawing in app/board_view.cc.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/gen/records.h"
#include "app/listed_item.h"
#include "term/block.h"

namespace tavro::app {

struct Board {
  std::vector<api::State> states;               // the states with a column, in column order
  std::vector<std::vector<ListedItem>> cols;    // the cards of each column
  int col = 0;                                  // the cursor's column
  int row = 0;  // the cursor's card; may point past an empty column's cards

  // Moves the cursor by `dc` columns, then by `dr` cards, within the board.
  void MoveCursor(int dc, int dr);
  // The card under the cursor, or nullptr.
  const ListedItem* Card() const;
  // The columns that fit in `width` cells side by side, the cursor's in the
  // middle where it can be, each its head and the cards that fit in
  // `height` lines; the cursor's column starts late enough that the card
  // under the cursor is shown.
  term::Block View(int width, int height) const;

  // The cards as drawn when not under the cursor, by column and card, each
  // made when first shown: a board's cards never change (new rows make a
  // new board), so a keystroke draws only the cursor's card anew. Only the
  // loop that owns the board draws it.
  mutable std::vector<std::vector<term::Block>> drawn;

 private:
  const term::Block& Drawn(int col, int card) const;
};

// Cells across one column of the board, and a card's title's most code
// points before it is cut.
inline constexpr int kColumnWidth = 28;
inline constexpr int kTitleLimit = 44;

// States sorted by order (ties keep the service's order), each with the rows
// in it; an empty done or canceled state gets no column. With `previous`
// the cursor stays on the card it was on, in whatever column that card is
// now; without that card, where it was as far as the new board allows.
std::shared_ptr<Board> NewBoard(const std::vector<api::State>& states,
                                const std::vector<ListedItem>& rows, const Board* previous);

// What moving the card under the cursor by `direction` columns sends: the
// card's code and the target column's state; nothing without a card or a
// column on that side.
struct CardMove {
  std::string code;
  std::int64_t state_id = 0;
};
std::optional<CardMove> MoveCard(const Board& board, int direction);

}  // namespace tavro::app
