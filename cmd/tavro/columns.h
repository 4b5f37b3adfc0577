// Tab-separated text laid out in aligned columns, the one layout that the
// tables of tavro share: a column is as wide as its widest cell plus two
// blanks, cells are left-aligned, and the last cell of a line is written as
// it is. A run of consecutive lines that all have a cell in a column makes
// one block of that column, aligned on its own; a line with fewer cells
// ends the block. Widths are in terminal cells, measured as tavro-tui
// measures what it draws: a wide character takes two, a combining mark
// none, and a control character the one cell of what stands in for it on
// the way out.
//
// An empty cell before a tab is padded like any other, so a line whose last
// cells are empty ends in blanks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/text_io.h"

namespace tavro::cmd {

class Columns {
 public:
  explicit Columns(io::Writer& out) : out_(out) {}

  // Text with tabs between cells and "\n" after each line; a line may come
  // in several pieces.
  void Write(std::string_view text);
  // Lays out and writes everything written so far (an unfinished line as
  // it is), then flushes the writer; fails when the writer does.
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
  std::vector<Line> lines_{Line{Cell{}}};
  std::string laid_out_;
};

}  // namespace tavro::cmd
