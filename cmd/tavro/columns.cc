#include "cmd/tavro/columns.h"

#include "base/safe_text.h"
#include "term/text.h"

namespace tavro::cmd {

namespace {

constexpr std::size_t kPadding = 2;

std::size_t CellsTaken(std::string_view s) { return static_cast<std::size_t>(term::DisplayWidth(s)); }

}  // namespace

Cells OwnCells(std::string_view tab_separated) {
  Cells cells;
  for (std::size_t tab; (tab = tab_separated.find('\t')) != std::string_view::npos;) {
    cells.emplace_back(tab_separated.substr(0, tab));
    tab_separated.remove_prefix(tab + 1);
  }
  cells.emplace_back(tab_separated);
  return cells;
}

void Columns::Row(const Cells& cells) {
  Line& line = lines_.emplace_back();
  line.reserve(cells.size());
  for (const std::string& text : cells) {
    Cell& cell = line.emplace_back(Cell{SafeLine(text)});
    cell.width = CellsTaken(cell.text);
  }
}

Status Columns::Flush() {
  std::vector<std::size_t> widths;
  Format(0, lines_.size(), widths);
  out_ << laid_out_;
  const Status flushed = out_.Flush();
  laid_out_.clear();
  lines_.clear();
  if (!flushed) return Fail("write error");
  return {};
}

// Every line between `first` and `end` has a cell in each column of
// `widths`. Finds the blocks of the next column, settles each block's width
// and recurses into it for the columns further right.
void Columns::Format(std::size_t first, std::size_t end, std::vector<std::size_t>& widths) {
  const std::size_t column = widths.size();
  std::size_t done = first;
  for (std::size_t i = first; i < end; ++i) {
    // The last cell of a line is no column cell: it ends with no tab.
    if (column + 1 >= lines_[i].size()) continue;
    WriteLines(done, i, widths);
    std::size_t block = i;
    std::size_t width = 0;
    for (; i < end && column + 1 < lines_[i].size(); ++i)
      width = std::max(width, lines_[i][column].width + kPadding);
    widths.push_back(width);
    Format(block, i, widths);
    widths.pop_back();
    done = i;
    --i;  // the line that ended the block is looked at again
  }
  WriteLines(done, end, widths);
}

void Columns::WriteLines(std::size_t first, std::size_t end,
                         const std::vector<std::size_t>& widths) {
  for (std::size_t i = first; i < end; ++i) {
    const Line& line = lines_[i];
    for (std::size_t j = 0; j < line.size(); ++j) {
      laid_out_ += line[j].text;
      if (j < widths.size() && widths[j] > line[j].width)
        laid_out_.append(widths[j] - line[j].width, ' ');
    }
    laid_out_ += '\n';
  }
}

}  // namespace tavro::cmd
