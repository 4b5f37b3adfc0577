// A table of text cells with a header row, a selected row and vertical
// scrolling. Cells and titles are padded by one blank on each side and cut
// with "…" when longer than their column.
#pragma once

#include <string>
#include <vector>

#include "term/block.h"
#include "term/cmd.h"
#include "term/msg.h"

namespace tavro::term {

struct Column {
  std::string title;
  int width = 0;  // cells, padding excluded
};

using Row = std::vector<std::string>;

class Table {
 public:
  struct Styles {
    Style header{.bold = true};
    Style cell;
    Style selected{.bold = true, .fg = 212};
  };

  Styles styles;

  void SetColumns(std::vector<Column> columns);
  const std::vector<Column>& Columns() const { return columns_; }
  // The cursor stays on its index, or on the last row when there are fewer.
  void SetRows(std::vector<Row> rows);
  const std::vector<Row>& Rows() const { return rows_; }
  // The widest a line may be; 0: no limit.
  void SetWidth(int width);
  // Lines of the whole table, the header included.
  void SetHeight(int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  void Focus() { focused_ = true; }
  void Blur() { focused_ = false; }
  bool Focused() const { return focused_; }

  int Cursor() const { return cursor_; }
  void SetCursor(int row);
  // The row under the cursor, or nullptr when the table is empty.
  const Row* SelectedRow() const;
  void MoveUp(int n);
  void MoveDown(int n);
  void GotoTop() { SetCursor(0); }
  void GotoBottom() { SetCursor(static_cast<int>(rows_.size()) - 1); }

  // While focused: up/k, down/j one row; b/pgup, f/pgdown/space a page;
  // u/ctrl+u, d/ctrl+d half a page; home/g, end/G the first and last row.
  Cmd Update(const Msg& msg);
  // The header and Height() - 1 lines of rows (blank lines below the last).
  Block View() const;

 private:
  int BodyHeight() const { return std::max(height_ - 1, 1); }
  void Scroll();
  Line RenderRow(const Row& cells, const Style& style) const;

  std::vector<Column> columns_;
  std::vector<Row> rows_;
  int cursor_ = 0;
  int offset_ = 0;  // first row shown
  int width_ = 0;
  int height_ = 10;
  bool focused_ = false;
};

}  // namespace tavro::term
