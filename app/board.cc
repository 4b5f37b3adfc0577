#include "app/board.h"

#include <algorithm>

namespace tavro::app {

namespace {

int LastCard(const std::vector<ListedItem>& col) {
  return std::max(static_cast<int>(col.size()) - 1, 0);
}

// Puts the cursor on the card `code` where the board has it.
bool PutCursorOnCard(Board& board, const std::string& code) {
  for (std::size_t c = 0; c < board.cols.size(); ++c)
    for (std::size_t r = 0; r < board.cols[c].size(); ++r)
      if (board.cols[c][r].Code == code) {
        board.col = static_cast<int>(c);
        board.row = static_cast<int>(r);
        return true;
      }
  return false;
}

}  // namespace

void Board::MoveCursor(int dc, int dr) {
  if (cols.empty()) return;
  col = std::clamp(col + dc, 0, static_cast<int>(cols.size()) - 1);
  row = std::clamp(row + dr, 0, LastCard(cols[col]));
}

const ListedItem* Board::Card() const {
  if (col < 0 || col >= static_cast<int>(cols.size())) return nullptr;
  const auto& cards = cols[col];
  if (row < 0 || row >= static_cast<int>(cards.size())) return nullptr;
  return &cards[row];
}

std::shared_ptr<Board> NewBoard(const std::vector<api::State>& states,
                                const std::vector<ListedItem>& rows, const Board* previous) {
  std::vector<api::State> sorted = states;
  std::ranges::stable_sort(sorted, {}, &api::State::Order);
  auto board = std::make_shared<Board>();
  for (api::State& s : sorted) {
    std::vector<ListedItem> cards;
    for (const ListedItem& r : rows)
      if (r.StateId == s.Id) cards.push_back(r);
    if (cards.empty() && (s.Category == "done" || s.Category == "canceled")) continue;
    board->states.push_back(std::move(s));
    board->cols.push_back(std::move(cards));
  }
  // A card moved to another state, here or elsewhere, takes the cursor
  // with it: left where it was, the cursor would pick the next card, and a
  // second move would move that one.
  if (const ListedItem* card = previous ? previous->Card() : nullptr;
      card && PutCursorOnCard(*board, card->Code))
    return board;
  if (previous && previous->col < static_cast<int>(board->cols.size())) {
    board->col = std::max(previous->col, 0);
    board->row = std::clamp(previous->row, 0, LastCard(board->cols[board->col]));
  }
  return board;
}

std::optional<CardMove> MoveCard(const Board& board, int direction) {
  const ListedItem* card = board.Card();
  if (!card) return std::nullopt;
  const int target = board.col + direction;
  if (target < 0 || target >= static_cast<int>(board.states.size())) return std::nullopt;
  return CardMove{card->Code, board.states[target].Id};
}

}  // namespace tavro::app
