// A multi-line text field. Long lines wrap softly at the field's width; the
// field scrolls to keep the cursor in view.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "term/block.h"
#include "term/cmd.h"
#include "term/msg.h"

namespace tavro::term {

class TextArea {
 public:
  struct Styles {
    Style prompt{.fg = 238};
    Style text;
    Style placeholder{.faint = true};
    Style cursor{.reverse = true};
  };

  std::string prompt = "┃ ";  // before every row
  std::string placeholder;     // shown while the value is empty
  Styles styles;
  std::size_t char_limit = 0;  // characters, line breaks included; 0: no limit

  // Typing and editing keys and pastes, while focused. Keys: characters,
  // enter (new line), backspace, delete, left/right, up/down (by rows as
  // shown), home/end (ctrl+a/e, of the line), pgup/pgdown, alt+left/right
  // (word), ctrl+w (word before), ctrl+k (to the end of the line), ctrl+u
  // (to its start).
  Cmd Update(const Msg& msg);
  // Exactly Height() rows of Width() cells.
  Block View() const;

  std::string Value() const;  // lines joined by "\n"
  void SetValue(std::string_view value);  // the cursor goes to the end
  void Reset() { SetValue(""); }
  void Focus() { focused_ = true; }
  void Blur() { focused_ = false; }
  bool Focused() const { return focused_; }
  void SetWidth(int width);  // the prompt included
  void SetHeight(int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::size_t CursorLine() const { return row_; }
  std::size_t CursorColumn() const { return col_; }
  std::size_t LineCount() const { return lines_.size(); }

 private:
  // One row as shown: characters from..to of a line.
  struct Row {
    std::size_t line;
    std::size_t from;
    std::size_t to;
  };
  std::vector<Row> Layout() const;
  std::size_t CursorRow(const std::vector<Row>& rows) const;
  int TextWidth() const;
  std::size_t Length() const;
  void Insert(std::u32string_view runes);
  void MoveRows(int delta);
  void Scroll();

  std::vector<std::u32string> lines_{std::u32string()};
  std::size_t row_ = 0;
  std::size_t col_ = 0;
  std::size_t top_ = 0;  // first row shown
  bool focused_ = false;
  int width_ = 40;
  int height_ = 6;
};

}  // namespace tavro::term
