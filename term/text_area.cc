/*
 * Keeps the text as lines of characters, never fewer than one, with the cursor as a line index
 * (row_) and a character index in it (col_). Layout breaks each line into rows of at most
 * TextWidth cells, and CursorRow finds the row that shows the cursor. Scroll then moves top_, the
 * first row shown, so that this row stays within the height. Insert and Update both end in Scroll,
 * and SetWidth and SetHeight rescroll too, since the rows depend on the width.
 */
#include "term/text_area.h"

#include <algorithm>

#include "term/editing.h"
#include "term/text.h"

namespace tavro::term {

std::string TextArea::Value() const {
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i) out += '\n';
    out += FromRunes(lines_[i]);
  }
  return out;
}

void TextArea::SetValue(std::string_view value) {
  // Insert starts from a single empty line with the cursor at its start, so the cursor ends after
  // the whole value, cut to char_limit.
  lines_.assign(1, std::u32string());
  row_ = col_ = top_ = 0;
  Insert(Insertable(value, true));
}

void TextArea::SetWidth(int width) {
  width_ = std::max(width, 1);
  Scroll();
}

void TextArea::SetHeight(int height) {
  height_ = std::max(height, 1);
  Scroll();
}

// At least one cell is left even when the prompt fills the field, so Layout never works with a
// width of zero.
int TextArea::TextWidth() const { return std::max(width_ - DisplayWidth(prompt), 1); }

std::size_t TextArea::Length() const {
  // Each line break counts as one character: lines "ab" and "c" give 1 + 3 = 4. lines_ is never
  // empty, so the subtraction cannot wrap.
  std::size_t n = lines_.size() - 1;
  for (const auto& l : lines_) n += l.size();
  return n;
}

std::vector<TextArea::Row> TextArea::Layout() const {
  const int tw = TextWidth();
  std::vector<Row> rows;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::u32string& l = lines_[i];
    std::size_t from = 0;
    int w = 0;
    for (std::size_t j = 0; j < l.size(); ++j) {
      const int rw = RuneWidth(l[j]);
      // A row closes before the character that would overflow it, but only once it holds one, so a
      // character wider than tw still gets a row. With tw 3, "abcdefg" gives rows 0..3, 3..6 and
      // 6..7.
      if (w + rw > tw && j > from) {
        rows.push_back({i, from, j});
        from = j;
        w = 0;
      }
      w += rw;
    }
    // Each line, even an empty one, ends in the row pushed here. For the extra row: with tw 3 and
    // the cursor after "abc", w is 3, and the blank View draws for the cursor would need a fourth
    // cell.
    rows.push_back({i, from, l.size()});
    // A cursor after a full last row goes on a row of its own.
    if (i == row_ && col_ == l.size() && !l.empty() && w + 1 > tw) rows.push_back({i, l.size(), l.size()});
  }
  return rows;
}

std::size_t TextArea::CursorRow(const std::vector<Row>& rows) const {
  // Rows of one line meet, one row's to being the next row's from. A cursor on such a boundary
  // belongs to the later row: with rows 0..3 and 3..6 and col_ 3, it is on the second row.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].line != row_ || col_ < rows[r].from) continue;
    const bool last_of_line = r + 1 == rows.size() || rows[r + 1].line != row_;
    if (col_ < rows[r].to || (col_ == rows[r].to && last_of_line)) return r;
  }
  return 0;
}

void TextArea::Scroll() {
  const std::vector<Row> rows = Layout();
  const std::size_t v = CursorRow(rows);
  const auto h = static_cast<std::size_t>(height_);
  if (v < top_) top_ = v;
  if (v >= top_ + h) top_ = v - h + 1;
  // Capping keeps the window full when there are enough rows: 10 rows at height 6 allow top_ 0 to
  // 4. The cursor stays in view, since max_top + h is rows.size().
  const std::size_t max_top = rows.size() > h ? rows.size() - h : 0;
  top_ = std::min(top_, max_top);
}

void TextArea::Insert(std::u32string_view runes) {
  // With a limit of 10 and a length of 8, only the first two inserted characters are kept; once
  // the limit is reached, none are.
  if (char_limit > 0) {
    const std::size_t len = Length();
    runes = runes.substr(0, len < char_limit ? char_limit - len : 0);
  }
  for (char32_t r : runes) {
    if (r == U'\n') {
      // What follows the cursor moves to a new line right after it, and the cursor goes to that
      // line's start.
      std::u32string rest = lines_[row_].substr(col_);
      lines_[row_].resize(col_);
      lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(row_) + 1, std::move(rest));
      ++row_;
      col_ = 0;
    } else {
      lines_[row_].insert(lines_[row_].begin() + static_cast<std::ptrdiff_t>(col_), r);
      ++col_;
    }
  }
  Scroll();
}

// Does not scroll: Update runs Scroll after every key.
void TextArea::MoveRows(int delta) {
  const std::vector<Row> rows = Layout();
  const std::size_t v = CursorRow(rows);
  const std::u32string_view cur = lines_[row_];
  // x is the cursor's cell offset within its row. The target row is clamped, so pgup and pgdown
  // stop at the first and last rows.
  const int x = DisplayWidth(cur.substr(rows[v].from, col_ - rows[v].from));
  const long target = std::clamp(static_cast<long>(v) + delta, 0L, static_cast<long>(rows.size()) - 1);
  const Row& t = rows[static_cast<std::size_t>(target)];
  const std::u32string_view line = lines_[t.line];
  std::size_t j = t.from;
  // The cursor stops before the first character that would end past x cells: with x 3 and two-cell
  // characters, it stops after the first one, at cell 2.
  int acc = 0;
  while (j < t.to && acc + RuneWidth(line[j]) <= x) acc += RuneWidth(line[j++]);
  const bool last_of_line = static_cast<std::size_t>(target) + 1 == rows.size() ||
                            rows[static_cast<std::size_t>(target) + 1].line != t.line;
  // CursorRow would show a cursor at the end of a row that is not its line's last on the next row,
  // so it steps back onto this row's last character.
  if (j == t.to && !last_of_line && j > t.from) --j;
  row_ = t.line;
  col_ = j;
}

Cmd TextArea::Update(const Msg& msg) {
  if (!focused_) return {};
  if (const auto* paste = msg.As<PasteMsg>()) {
    Insert(Insertable(paste->text, true));
    return {};
  }
  const auto* key = msg.As<KeyMsg>();
  if (!key) return {};
  if (!key->text.empty()) {
    Insert(Insertable(key->text, true));
    return {};
  }
  const std::string& k = key->name;
  std::u32string& line = lines_[row_];
  if (k == "enter" || k == "ctrl+j") {
    // Going through Insert makes the line break count toward char_limit.
    Insert(U"\n");
    return {};
  } else if (k == "backspace") {
    if (col_ > 0) {
      line.erase(--col_, 1);
    } else if (row_ > 0) {
      // At a line's start, backspace joins the line onto the one above, leaving the cursor where
      // that line used to end.
      col_ = lines_[row_ - 1].size();
      lines_[row_ - 1] += line;
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(row_));
      --row_;
    }
  } else if (k == "delete" || k == "ctrl+d") {
    if (col_ < line.size()) {
      line.erase(col_, 1);
    } else if (row_ + 1 < lines_.size()) {
      line += lines_[row_ + 1];
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(row_) + 1);
    }
  } else if (k == "left" || k == "ctrl+b") {
    if (col_ > 0) {
      --col_;
    } else if (row_ > 0) {
      --row_;
      col_ = lines_[row_].size();
    }
  } else if (k == "right" || k == "ctrl+f") {
    if (col_ < line.size()) {
      ++col_;
    } else if (row_ + 1 < lines_.size()) {
      ++row_;
      col_ = 0;
    }
  } else if (k == "up" || k == "ctrl+p") {
    MoveRows(-1);
  } else if (k == "down" || k == "ctrl+n") {
    MoveRows(1);
  } else if (k == "pgup") {
    MoveRows(-height_);
  } else if (k == "pgdown") {
    MoveRows(height_);
  } else if (k == "home" || k == "ctrl+a") {
    // home and end act on the whole line, not on the wrapped row.
    col_ = 0;
  } else if (k == "end" || k == "ctrl+e") {
    col_ = line.size();
  } else if (k == "alt+left" || k == "ctrl+left" || k == "alt+b") {
    col_ = WordStart(line, col_);
  } else if (k == "alt+right" || k == "ctrl+right" || k == "alt+f") {
    col_ = WordEnd(line, col_);
  } else if (k == "ctrl+w" || k == "alt+backspace") {
    const std::size_t from = WordStart(line, col_);
    line.erase(from, col_ - from);
    col_ = from;
  } else if (k == "ctrl+k") {
    if (col_ < line.size()) {
      line.resize(col_);
    } else if (row_ + 1 < lines_.size()) {
      line += lines_[row_ + 1];
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(row_) + 1);
    }
  } else if (k == "ctrl+u") {
    line.erase(0, col_);
    col_ = 0;
  }
  Scroll();
  return {};
}

Block TextArea::View() const {
  const int tw = TextWidth();
  Block out;
  auto row_start = [&] { return term::Line(Truncate(prompt, width_, ""), styles.prompt); };
  // When focused, the placeholder's first character takes the cursor style, and the rest is cut to
  // the cells left after that character.
  if (Length() == 0 && !placeholder.empty()) {
    term::Line l = row_start();
    std::u32string ph = ToRunes(Sanitize(placeholder));
    std::size_t first = 0;
    if (focused_ && !ph.empty()) {
      l.Append(FromRunes(ph.substr(0, 1)), Inherit(styles.cursor, styles.placeholder));
      first = 1;
    }
    term::Line rest(FromRunes(std::u32string_view(ph).substr(first)), styles.placeholder);
    l.Append(Truncate(rest, tw - (first ? RuneWidth(ph[0]) : 0)));
    out.Append(PadRight(std::move(l), width_));
    while (out.Height() < height_) out.Append(PadRight(row_start(), width_));
    return out;
  }
  const std::vector<Row> rows = Layout();
  const std::size_t cursor = CursorRow(rows);
  for (std::size_t r = top_; r < top_ + static_cast<std::size_t>(height_); ++r) {
    term::Line l = row_start();
    if (r < rows.size()) {
      const std::u32string_view text = lines_[rows[r].line];
      const Row& row = rows[r];
      if (focused_ && r == cursor) {
        l.Append(FromRunes(text.substr(row.from, col_ - row.from)), styles.text);
        // A cursor at its row's end is drawn as a blank. Layout gives that blank a row of its own
        // when the row is already full.
        const std::u32string under = col_ < row.to ? std::u32string(1, text[col_]) : U" ";
        l.Append(FromRunes(under), Inherit(styles.cursor, styles.text));
        if (col_ < row.to) l.Append(FromRunes(text.substr(col_ + 1, row.to - col_ - 1)), styles.text);
      } else {
        l.Append(FromRunes(text.substr(row.from, row.to - row.from)), styles.text);
      }
    }
    out.Append(PadRight(std::move(l), width_));
  }
  return out;
}

}  // namespace tavro::term
