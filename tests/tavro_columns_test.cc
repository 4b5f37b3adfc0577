#include "cmd/tavro/columns.h"

#include <gtest/gtest.h>

#include "base/text_io.h"

namespace tavro::cmd {
namespace {

TEST(Columns, LaysOutBlocksOfCells) {
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"a\tbb\tc\nccc\td\te\n", "a    bb  c\nccc  d   e\n"},
      // Widths count terminal cells, not bytes: a wide character takes
      // two, a combining mark and a format character none, a control
      // character the one cell of what stands in for it.
      {"ş\tx\nab\ty\n", "ş   x\nab  y\n"},
      {"李雷\tx\nab\ty\n", "李雷  x\nab    y\n"},
      {"e\u0301\tx\nab\ty\n", "e\u0301   x\nab  y\n"},
      {"a\u200db\tx\nabc\ty\n", "a\u200db   x\nabc  y\n"},
      {"\x1b\tx\nab\ty\n", "\x1b   x\nab  y\n"},
      {"日本\t語\tx\nab\tc\ty\n", "日本  語  x\nab    c   y\n"},
      // Empty cells before a tab are padded; the last cell never is.
      {"a\t\t\nbbb\tc\td\n", "a       \nbbb  c  d\n"},
      // A line without a tab ends the block above it.
      {"a\tb\nlong line\nxxxx\ty\n", "a  b\nlong line\nxxxx  y\n"},
      // A line with fewer cells ends the inner column's block only.
      {"a\tb\tc\nd\te\nf\tggg\th\n", "a  b  c\nd  e\nf  ggg  h\n"},
      {"no newline\tat end", "no newline  at end"},
      {"", ""},
  };
  for (const Case& c : cases) {
    io::StringWriter out;
    Columns table(out);
    table.Write(c.in);
    ASSERT_TRUE(table.Flush());
    EXPECT_EQ(out.str(), c.want) << c.in;
  }
}

}  // namespace
}  // namespace tavro::cmd
