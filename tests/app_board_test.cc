// The board's columns, cursor and drawing, with the numbers a user sees:
// which states get a column, which columns and cards are in view, where a
// card title is cut, and what moving a card sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/board.h"
#include "i18n/i18n.h"
#include "tests/support/app_records.h"

namespace tavro::app {
namespace {

using testing::Row;
using testing::St;

// The column labels in the order of b.states, one state per column.
std::vector<std::string> Labels(const Board& b) {
  std::vector<std::string> out;
  for (const api::State& s : b.states) out.push_back(s.Label);
  return out;
}

// The codes of the cards drawn, column by column as the view shows them.
std::string Drawn(const term::Block& view) { return view.Plain(); }

// `n` states of category todo, each with `cards` rows.
std::shared_ptr<Board> Wide(int n, int cards) {
  // State i gets id i+1 and order i, so the columns come out S0, S1 and on. The code
  // C<column>-<index> tells both a card's column and its place in it.
  std::vector<api::State> states;
  std::vector<ListedItem> rows;
  for (int i = 0; i < n; ++i) {
    states.push_back(St(i + 1, "S" + std::to_string(i), i));
    for (int k = 0; k < cards; ++k)
      rows.push_back(Row("C" + std::to_string(i) + "-" + std::to_string(k), i + 1, "Short"));
  }
  return NewBoard(states, rows, nullptr);
}

class AppBoard : public ::testing::Test {
 protected:
  // Texts such as the more-line and "No items." are compared in English, so each test first
  // switches to it.
  void SetUp() override { i18n::Use("en"); }
};

TEST_F(AppBoard, ColumnsFollowTheStatesOrderStably) {
  // Orders 3, 1, 2, 2 sort to a, b, b2, c. b and b2 share order 2 and keep the order they were
  // given in.
  auto b = NewBoard({St(1, "c", 3), St(2, "a", 1), St(3, "b", 2), St(4, "b2", 2)}, {}, nullptr);
  EXPECT_EQ(Labels(*b), (std::vector<std::string>{"a", "b", "b2", "c"}));
}

TEST_F(AppBoard, EmptyDoneAndCanceledStatesHaveNoColumn) {
  const std::vector<api::State> states{St(1, "Todo", 1), St(2, "Done", 2, "done"),
                                       St(3, "Dropped", 3, "canceled")};
  auto empty = NewBoard(states, {}, nullptr);
  EXPECT_EQ(Labels(*empty), std::vector<std::string>{"Todo"});
  // The first 9 bytes are the head of the empty column with its zero count and a blank.
  EXPECT_EQ(empty->View(80, 20).lines[0].Plain().substr(0, 9), "Todo (0) ") << "an empty todo column";
  // A-2 names state 99, which no state has.
  auto one = NewBoard(states, {Row("A-1", 2), Row("A-2", 99)}, nullptr);
  EXPECT_EQ(Labels(*one), (std::vector<std::string>{"Todo", "Done"}));
  EXPECT_EQ(one->cols[1].size(), 1u) << "a row of no state is on no column";
  // With no states at all, the whole view is that single line.
  EXPECT_EQ(NewBoard({}, {}, nullptr)->View(80, 20).Plain(), "No items.");
}

// Each head takes 28 cells, so width 100 fits three columns and widths 50 and 10 fit one. The
// cursor's column is kept in view: column 2 shows S1 to S3, and column 4, the last, shows S2 to
// S4.
TEST_F(AppBoard, TheColumnsInView) {
  struct Case {
    int width;
    int col;
    std::string heads;
  };
  const Case cases[] = {
      {100, 0, "S0 (1)                      S1 (1)                      S2 (1)"},
      {100, 4, "S2 (1)                      S3 (1)                      S4 (1)"},
      {100, 2, "S1 (1)                      S2 (1)                      S3 (1)"},
      {50, 3, "S3 (1)"},
      {10, 1, "S1 (1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    auto b = Wide(5, 1);
    b->MoveCursor(c.col, 0);
    const std::string head = b->View(c.width, 20).lines[0].Plain();
    // Trailing blanks are cut, so only the heads and the gaps between them are compared.
    EXPECT_EQ(head.substr(0, head.find_last_not_of(' ') + 1), c.heads);
  }
}

// Twelve cards per column in 18 lines: column 0 scrolls to C0-4..C0-7 so that C0-7 shows, while
// column 1, without the cursor, stays at its top. Each shows four cards, and its more-line counts
// the rest below: 4 and 8.
TEST_F(AppBoard, TheCursorsColumnStartsSoItsCardShows) {
  auto b = Wide(2, 12);
  b->MoveCursor(0, 7);
  const std::string drawn = Drawn(b->View(60, 18));
  // The blank after each code keeps a code from matching the start of a longer one, such as C0-1
  // inside C0-10.
  for (const char* shown : {"C0-4 ", "C0-7 ", "C1-0 ", "C1-3 "})
    EXPECT_NE(drawn.find(shown), std::string::npos) << shown << drawn;
  for (const char* hidden : {"C0-3 ", "C0-8 ", "C1-4 "})
    EXPECT_EQ(drawn.find(hidden), std::string::npos) << hidden << drawn;
  EXPECT_NE(drawn.find("… 4 more"), std::string::npos) << "C0-8 to C0-11: " << drawn;
  EXPECT_NE(drawn.find("… 8 more"), std::string::npos) << "C1-4 to C1-11: " << drawn;
}

// Cards with long titles take five lines: counting four would put the
// cursor's card below the window, behind the more-line.
TEST_F(AppBoard, TallCardsStillShowTheCursorsCard) {
  std::vector<ListedItem> rows;
  for (int k = 0; k < 10; ++k)
    rows.push_back(Row("T-" + std::to_string(k), 1, "a title long enough for two lines"));
  auto b = NewBoard({St(1, "Todo", 1)}, rows, nullptr);
  // Each height is tried with the cursor on each card in turn. The view may be at most one line
  // taller than h.
  for (int h : {6, 11, 12, 17, 18, 30}) {
    SCOPED_TRACE(h);
    for (int row = 0; row < 10; ++row) {
      // The cursor row is set directly rather than through MoveCursor.
      b->row = row;
      const term::Block view = b->View(28, h);
      const std::string drawn = Drawn(view);
      const std::string code = "T-" + std::to_string(row) + " ";
      EXPECT_NE(drawn.find(code), std::string::npos) << drawn;
      EXPECT_LE(view.Height(), h + 1);
      if (h >= 6) {
        // The whole card, its bottom border included, is within the column.
        int at = 0;
        while (view.lines[static_cast<std::size_t>(at)].Plain().find(code) == std::string::npos) ++at;
        EXPECT_LT(at + 3, h) << "the card ends on line " << at + 4 << " of " << h;
      }
    }
  }
}

// Cutting counts code points, not bytes: ğ is two bytes in UTF-8 but one point. So 44 points pass
// whole, and a 45th leaves 43 points plus the ellipsis.
TEST_F(AppBoard, CardTitlesAreCutAfter44CodePoints) {
  const std::string title44 = "ğ" + std::string(43, 'a');
  const std::string title45 = title44 + "b";
  for (const auto& [title, want] : {std::pair{title44, title44},
                                    std::pair{title45, "ğ" + std::string(42, 'a') + "…"}}) {
    auto b = NewBoard({St(1, "Todo", 1)}, {Row("A-1", 1, title)}, nullptr);
    const term::Block view = b->View(28, 20);
    std::string shown;
    for (int y = 3; y < view.Height() - 1; ++y) {
      const std::string line = view.lines[static_cast<std::size_t>(y)].Plain();
      shown += line.substr(std::string("│ ").size(), line.rfind(" ") - std::string("│ ").size());
    }
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    EXPECT_EQ(shown, want);
  }
}

TEST_F(AppBoard, TheMoreLineCountsTheCardsLeft) {
  auto b = Wide(1, 7);
  const term::Block view = b->View(28, 17);  // the head and four cards
  // Seven cards with room for four leave three. The ellipsis takes three bytes and " 3 more"
  // seven, hence 10.
  EXPECT_EQ(view.lines.back().Plain().substr(0, 10), "… 3 more");
}

// MoveCursor moves relative to where the cursor is. X-1 in A (state 1) moves right to state 2. Two
// steps right reach the empty C. One step back onto B puts X-2 under the cursor, and it moves to
// state 3.
TEST_F(AppBoard, CardMoves) {
  auto b = NewBoard({St(1, "A", 1), St(2, "B", 2), St(3, "C", 3)},
                    {Row("X-1", 1), Row("X-2", 2)}, nullptr);
  EXPECT_FALSE(MoveCard(*b, -1)) << "no column on the left";
  auto right = MoveCard(*b, 1);
  ASSERT_TRUE(right);
  EXPECT_EQ(right->code, "X-1");
  EXPECT_EQ(right->state_id, 2);
  b->MoveCursor(2, 0);
  EXPECT_FALSE(MoveCard(*b, -1)) << "an empty column has no card";
  b->MoveCursor(-1, 0);
  EXPECT_EQ(MoveCard(*b, 1)->state_id, 3);
}

// A rebuild keeps the column and clamps the row: row 5 of six B cards becomes row 1 when only B-0
// and B-1 remain.
TEST_F(AppBoard, RebuiltBoardsKeepTheCursorWhereTheyCan) {
  const std::vector<api::State> states{St(1, "A", 1), St(2, "B", 2), St(3, "Done", 3, "done")};
  std::vector<ListedItem> rows;
  for (int k = 0; k < 6; ++k) rows.push_back(Row("B-" + std::to_string(k), 2));
  rows.push_back(Row("D-1", 3));
  auto before = NewBoard(states, rows, nullptr);
  before->MoveCursor(1, 5);
  auto fewer = NewBoard(states, {Row("B-0", 2), Row("B-1", 2), Row("D-1", 3)}, before.get());
  EXPECT_EQ(fewer->col, 1);
  EXPECT_EQ(fewer->row, 1);
  before->MoveCursor(1, 0);
  ASSERT_EQ(before->col, 2);
  // With the Done column gone, the cursor goes to column 0, row 0, not to the column next to it.
  auto gone = NewBoard(states, {Row("B-0", 2)}, before.get());
  EXPECT_EQ(gone->col, 0) << "the done column is gone with its last card";
  EXPECT_EQ(gone->row, 0);
}

// A card moved to the next state takes the cursor with it, so that a second
// move moves it again rather than the card that took its place.
TEST_F(AppBoard, TheCursorFollowsItsCardToAnotherColumn) {
  const std::vector<api::State> states{St(1, "Todo", 1), St(2, "Doing", 2), St(3, "Done", 3)};
  auto before = NewBoard(states, {Row("ABC-5", 1), Row("ABC-4", 1), Row("ABC-1", 2)}, nullptr);
  ASSERT_EQ(before->Card()->Code, "ABC-5");
  // In the new rows ABC-5 is in Doing, and the rebuilt board finds it there by its code: column 1,
  // row 0.
  auto after = NewBoard(states, {Row("ABC-4", 1), Row("ABC-5", 2), Row("ABC-1", 2)}, before.get());
  EXPECT_EQ(after->col, 1);
  EXPECT_EQ(after->row, 0);
  ASSERT_NE(after->Card(), nullptr);
  EXPECT_EQ(after->Card()->Code, "ABC-5");
  EXPECT_EQ(MoveCard(*after, 1)->code, "ABC-5");
}

}  // namespace
}  // namespace tavro::app
