#include "cmd/tavro/columns.h"

#include "term/text.h"

namespace tavro::cmd {

namespace {

constexpr std::size_t kMinWidth = 0;
constexpr std::size_t kPadding = 2;

std::size_t Cells(std::string_view s) { return static_cast<std::size_t>(term::DisplayWidth(s)); }

}  // namespace

void Columns::Write(std::string_view text) {
  for (char c : text) {
    Line& line = lines_.back();
    if (c == '\t') {
      line.back().width = Cells(line.back().text);
      line.push_back(Cell{});
    } else if (c == '\n') {
      line.back().width = Cells(line.back().text);
      lines_.push_back(Line{Cell{}});
    } else {
      line.back().text += c;
    }
  }
}

Status Columns::Flush() {
  Line& last = lines_.back();
  last.back().width = Cells(last.back().text);
  std::vector<std::size_t> widths;
  Format(0, lines_.size(), widths);
  out_ << laid_out_;
  const Status flushed = out_.Flush();
  laid_out_.clear();
  lines_.assign(1, Line{Cell{}});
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
    std::size_t width = kMinWidth;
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
    if (i + 1 < lines_.size()) laid_out_ += '\n';
  }
}

}  // namespace tavro::cmd
