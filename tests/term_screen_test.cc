#include <gtest/gtest.h>

#include <string>

#include "term/block.h"
#include "term/screen.h"

namespace tavro::term {
namespace {

Block OneLine(std::string text, Style style = {}) {
  Block b;
  b.Append(Line(std::move(text), style));
  return b;
}

TEST(TermScreen, CellsReadBackWhatWasDrawn) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> cells;  // the first ones, in order
    std::vector<int> widths;
  };
  const Case cases[] = {
      {"ascii", "ab", {"a", "b", " "}, {1, 1, 1}},
      {"wide", "\xe4\xb8\xad" "x", {"\xe4\xb8\xad", "", "x"}, {2, 0, 1}},
      {"emoji", "\xf0\x9f\x98\x80", {"\xf0\x9f\x98\x80", ""}, {2, 0}},
      {"one mark", "e\xcc\x81" "f", {"e\xcc\x81", "f"}, {1, 1}},
      // Longer than a cell holds in itself: kept beside the grid.
      {"two marks", "a\xcc\x8a\xcc\x81" "b", {"a\xcc\x8a\xcc\x81", "b"}, {1, 1}},
      {"marks on a wide one", "\xe4\xb8\xad\xcc\x81\xcc\x81" "c", {"\xe4\xb8\xad\xcc\x81\xcc\x81", "", "c"}, {2, 0, 1}},
  };
  for (const Case& c : cases) {
    CellBuffer cells({6, 1});
    cells.Draw(OneLine(c.text, Style{.bold = true, .fg = 3}));
    for (std::size_t x = 0; x < c.cells.size(); ++x) {
      const Cell cell = cells.At(static_cast<int>(x), 0);
      EXPECT_EQ(cell.text, c.cells[x]) << c.name << " cell " << x;
      EXPECT_EQ(cell.width, c.widths[x]) << c.name << " cell " << x;
    }
    EXPECT_EQ(cells.At(0, 0).style, (Style{.bold = true, .fg = 3})) << c.name;
  }
}

// Every character of a line takes the cells that its width counts, line
// ends and tabs among them: what follows lands where the layout, which
// measured the line, put it, and a line cut to the window fills it.
TEST(TermScreen, EachCharacterTakesTheCellsCountedForIt) {
  for (const std::string text : {"ab\r\ncd|", "ab\ncd|", "ab\rcd|", "ab\tcd|", "\r\n\r\n|"}) {
    const Line line(text);
    CellBuffer cells({12, 1});
    cells.Draw(Block{{line}});
    const int last = line.Width() - 1;
    EXPECT_EQ(cells.At(last, 0).text, "|") << ::testing::PrintToString(text);
    EXPECT_TRUE(cells.BlankAt(last + 1, 0)) << ::testing::PrintToString(text);
  }
}

TEST(TermScreen, GridsCompareByWhatTheyShow) {
  // The same character with marks lands at different places beside the two
  // grids: it is still the same cell.
  CellBuffer a({8, 2}), b({8, 2});
  a.Draw(OneLine("x\xcc\x81\xcc\x81\xcc\x81 o\xcc\x88\xcc\x88"));
  b.Draw(OneLine("o\xcc\x88\xcc\x88 o\xcc\x88\xcc\x88"));
  EXPECT_FALSE(a.SameAt(0, 0, b));
  EXPECT_TRUE(a.SameAt(1, 0, b));
  EXPECT_TRUE(a.SameAt(2, 0, b));
  EXPECT_TRUE(a.SameAt(5, 1, b));
  EXPECT_TRUE(a.BlankAt(5, 1));
  b.Draw(OneLine("o\xcc\x88\xcc\x88 o\xcc\x88\xcc\x88", Style{.reverse = true}));
  EXPECT_FALSE(a.SameAt(2, 0, b)) << "the style differs";
  // Reset forgets what was drawn.
  a.Reset({8, 2});
  for (int x = 0; x < 8; ++x) EXPECT_TRUE(a.BlankAt(x, 0));
}

TEST(TermScreen, AColourOutsideThePaletteIsNoColour) {
  // The terminal is sent no colour for it (Sgr), so the cell is a blank one.
  CellBuffer cells({2, 1});
  cells.Draw(OneLine(" ", Style{.fg = 300, .bg = -7}));
  EXPECT_EQ(cells.At(0, 0).style, Style{});
  EXPECT_TRUE(cells.BlankAt(0, 0));
}

}  // namespace
}  // namespace tavro::term
