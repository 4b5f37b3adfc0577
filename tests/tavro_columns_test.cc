#include "cmd/tavro/columns.h"

#include <gtest/gtest.h>

#include "base/text_io.h"
#include "term/text.h"

namespace tavro::cmd {
namespace {

TEST(Columns, LaysOutBlocksOfCells) {
  struct Case {
    std::vector<Cells> rows;
    std::string want;
  };
  const Case cases[] = {
      {{{"a", "bb", "c"}, {"ccc", "d", "e"}}, "a    bb  c\nccc  d   e\n"},
      // Widths count terminal cells, not bytes: a wide character takes
      // two, a combining mark and a format character none, a character
      // that is neutralised the one cell of what stands in for it.
      {{{"ş", "x"}, {"ab", "y"}}, "ş   x\nab  y\n"},
      {{{"李雷", "x"}, {"ab", "y"}}, "李雷  x\nab    y\n"},
      {{{"e\u0301", "x"}, {"ab", "y"}}, "e\u0301   x\nab  y\n"},
      {{{"a\u200db", "x"}, {"abc", "y"}}, "a\u200db   x\nabc  y\n"},
      {{{"\x1b", "x"}, {"ab", "y"}}, "\uFFFD   x\nab  y\n"},
      {{{"日本", "語", "x"}, {"ab", "c", "y"}}, "日本  語  x\nab    c   y\n"},
      // Empty cells before the last are padded; the last cell never is.
      {{{"a", "", ""}, {"bbb", "c", "d"}}, "a       \nbbb  c  d\n"},
      // A line of one cell ends the block above it.
      {{{"a", "b"}, {"long line"}, {"xxxx", "y"}}, "a  b\nlong line\nxxxx  y\n"},
      // A line with fewer cells ends the inner column's block only.
      {{{"a", "b", "c"}, {"d", "e"}, {"f", "ggg", "h"}}, "a  b  c\nd  e\nf  ggg  h\n"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    io::StringWriter out;
    Columns table(out);
    for (const Cells& row : c.rows) table.Row(row);
    ASSERT_TRUE(table.Flush());
    EXPECT_EQ(out.str(), c.want) << c.want;
  }
}

// A cell of the service's is one cell on one line, whatever it holds: a
// line end cannot start a forged row, nor a TAB add a column.
TEST(Columns, NeutraliseEachCell) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"Alpha\n* FORGED  Forged row  active", "Alpha * FORGED  Forged row  active"},
      {"Alpha\r\n* FORGED", "Alpha * FORGED"},
      {"Al\rpha", "Al pha"},
      {"Al\tpha", "Al pha"},
      {"Al\x1b]0;t\x07pha", "Al\uFFFD]0;t\uFFFDpha"},
      {"Al\u009bpha", "Al\uFFFDpha"},
      {"Al\u202epha\u2028", "Al\uFFFDpha\uFFFD"},
  };
  for (const Case& c : cases) {
    io::StringWriter out;
    Columns table(out);
    table.Row({"* WEB", c.name, "active"});
    table.Row({"  OPS", "Ops", "frozen"});
    ASSERT_TRUE(table.Flush());
    const std::string pad(static_cast<std::size_t>(term::DisplayWidth(c.shown)) - 3, ' ');
    EXPECT_EQ(out.str(), "* WEB  " + c.shown + "  active\n  OPS  Ops" + pad + "  frozen\n") << c.name;
  }
}

TEST(Columns, OwnCellsSplitAtTabs) {
  EXPECT_EQ(OwnCells("CODE\tSTATE\t"), (Cells{"CODE", "STATE", ""}));
  EXPECT_EQ(OwnCells("one"), (Cells{"one"}));
}

}  // namespace
}  // namespace tavro::cmd
