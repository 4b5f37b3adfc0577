// Lines of cells laid out in aligned columns, the one layout that the tables
// of tavro share: a column is as wide as its widest cell plus two blanks,
// cells are left-aligned, and the last cell of a line is written as it is.
// A run of consecutive lines that all have a cell in a column makes one
// block of that column, aligned on its own; a line with fewer cells ends
// the block. Widths are in terminal cells, measured as tavro-tui measures
// what it draws: a wide character takes two, a combining mark none.
//
// The table takes cells, never text with tabs in it, and neutralises each
// cell itself as one line (SafeLine): a name of the service with a line end
// or a TAB in it can neither start a forged row nor add a column, whichever
// command lays it out.
//
// An empty cell before the last is padded like any other, so a line whose
// last cells are empty ends in blanks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/text_io.h"

namespace tavro::cmd {

// The cells of one line, left to right.
using Cells = std::vector<std::string>;

// The program's own tab-separated text (a heading of the catalogue) as
// cells; never for text from outside, whose tabs are no column breaks.
Cells OwnCells(std::string_view tab_separated);

class Columns {
 public:
  explicit Columns(io::Writer& out) : out_(out) {}

  // One line of the table.
  void Row(const Cells& cells);
  // Lays out and writes every line so far, each ending in "\n", then
  // flushes the writer; fails when the writer does.
  Status Flush();

 private:
  struct Cell {
    std::string text;
    std::size_t width = 0;
  };
  using Line = std::vector<Cell>;

  void Format(std::size_t first, std::size_t end, std::vector<std::size_t>& widths);
  void WriteLines(std::size_t first, std::size_t end, const std::vector<std::size_t>& widths);

  io::Writer& out_;
  std::vector<Line> lines_;
  std::string laid_out_;
};

}  // namespace tavro::cmd
