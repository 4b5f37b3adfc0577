// README.md gives the widths of tavro-tui's item tables and board columns;
// this test reads them from the README and holds them to the program's.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "app/board.h"
#include "app/tables.h"
#include "i18n/i18n.h"
#include "tests/support/files.h"

namespace tavro::app {
namespace {

// The README's paragraph, its line ends made blanks.
std::string ReadmeText() {
  std::string text = testing::ReadFile(std::string(TAVRO_SOURCE_DIR) + "/README.md");
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

TEST(AppReadmeSizes, TheTablesAndTheBoardAreAsWideAsTheReadmeSays) {
  i18n::Use("en");
  const std::string text = ReadmeText();
  std::smatch m;
  const std::regex tables(
      "columns are (\\d+) cells wide for Code, (\\d+) for State, (\\d+) for Priority and (\\d+) "
      "for Owner, and Title gets the window's width less (\\d+), at least (\\d+)");
  ASSERT_TRUE(std::regex_search(text, m, tables)) << "README.md gives no table widths";
  for (int width : {60, 80, 100, 160}) {
    SCOPED_TRACE(width);
    const std::vector<term::Column> columns = ItemColumns(width);
    ASSERT_EQ(columns.size(), 5u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(columns[i].width, std::stoi(m[i + 1])) << i;
    EXPECT_EQ(columns[4].width, std::max(width - std::stoi(m[5]), std::stoi(m[6])));
  }
  const std::regex board("The board's columns are (\\d+) cells wide");
  ASSERT_TRUE(std::regex_search(text, m, board)) << "README.md gives no board width";
  EXPECT_EQ(std::stoi(m[1]), kColumnWidth);
}

}  // namespace
}  // namespace tavro::app
