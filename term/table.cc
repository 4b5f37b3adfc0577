/*
 * Holds the rows, columns, cursor and scroll offset of a table and keeps them consistent. Each
 * change of rows, height or cursor goes through SetCursor or Scroll, which clamp the cursor into
 * the rows and slide the offset so the cursor stays among the body lines. Update maps keys to
 * moves only while the table is focused. View renders the header and then BodyHeight lines
 * starting at the offset, each row padded per column and cut to the width.
 */
#include "term/table.h"

#include <algorithm>

#include "term/text.h"

namespace tavro::term {

void Table::SetColumns(std::vector<Column> columns) { columns_ = std::move(columns); }

void Table::SetRows(std::vector<Row> rows) {
  rows_ = std::move(rows);
  SetCursor(cursor_);
}

void Table::SetWidth(int width) { width_ = std::max(width, 0); }

void Table::SetHeight(int height) {
  // Even with a height of 1 the body keeps one line, so View then gives two lines.
  height_ = std::max(height, 1);
  Scroll();
}

void Table::SetCursor(int row) {
  // With no rows the clamp range is 0..0, so the cursor stays at 0 while SelectedRow returns
  // nullptr.
  cursor_ = std::clamp(row, 0, std::max(static_cast<int>(rows_.size()) - 1, 0));
  Scroll();
}

const Row* Table::SelectedRow() const {
  if (cursor_ < 0 || cursor_ >= static_cast<int>(rows_.size())) return nullptr;
  return &rows_[static_cast<std::size_t>(cursor_)];
}

void Table::MoveUp(int n) { SetCursor(cursor_ - n); }
void Table::MoveDown(int n) { SetCursor(cursor_ + n); }

void Table::Scroll() {
  const int body = BodyHeight();
  // For example, with a body of 9 lines, 20 rows and the cursor at 15 from an offset of 0, the
  // offset becomes 7. The clamp to 0..11 then keeps the last page full after the rows shrink.
  if (cursor_ < offset_) offset_ = cursor_;
  if (cursor_ >= offset_ + body) offset_ = cursor_ - body + 1;
  offset_ = std::clamp(offset_, 0, std::max(static_cast<int>(rows_.size()) - body, 0));
}

Cmd Table::Update(const Msg& msg) {
  if (!focused_) return {};
  const auto* key = msg.As<KeyMsg>();
  if (!key) return {};
  const std::string& k = key->name;
  const int page = BodyHeight();
  // Half a page is at least one row, so a one-line body still moves.
  const int half = std::max(page / 2, 1);
  if (k == "up" || k == "k") {
    MoveUp(1);
  } else if (k == "down" || k == "j") {
    MoveDown(1);
  } else if (k == "b" || k == "pgup") {
    MoveUp(page);
  } else if (k == "f" || k == "pgdown" || k == "space") {
    MoveDown(page);
  } else if (k == "u" || k == "ctrl+u") {
    MoveUp(half);
  } else if (k == "d" || k == "ctrl+d") {
    MoveDown(half);
  } else if (k == "home" || k == "g") {
    GotoTop();
  } else if (k == "end" || k == "G") {
    GotoBottom();
  }
  return {};
}

Line Table::RenderRow(const Row& cells, const Style& style) const {
  Line line;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const int w = std::max(columns_[i].width, 0);
    // Cells beyond the columns are ignored and missing cells show blank. Text is sanitized before
    // it is truncated to the column.
    const std::string text = i < cells.size() ? Truncate(Sanitize(cells[i]), w) : std::string();
    line.Append(" ", style);
    line.Append(PadRight(Line(text, style), w, style));
    line.Append(" ", style);
  }
  // Each column takes its width plus two blanks, so three columns of 10 need 36 cells; a width of
  // 30 cuts into the last column.
  if (width_ > 0 && line.Width() > width_) line = Slice(line, 0, width_);
  return line;
}

Block Table::View() const {
  Block out;
  Row titles;
  for (const Column& c : columns_) titles.push_back(c.title);
  out.Append(RenderRow(titles, styles.header));
  const int body = BodyHeight();
  for (int i = offset_; i < offset_ + body; ++i) {
    // Rows past the end are drawn as empty lines, so View's height does not depend on the row
    // count.
    if (i >= static_cast<int>(rows_.size())) {
      out.Append(Line());
      continue;
    }
    const Style& s = i == cursor_ ? styles.selected : styles.cell;
    out.Append(RenderRow(rows_[static_cast<std::size_t>(i)], s));
  }
  return out;
}

}  // namespace tavro::term
