// A one-line text field: prompt, placeholder, cursor, horizontal scrolling
// within its width, and a validation hook.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "term/block.h"
#include "term/cmd.h"
#include "term/msg.h"

namespace tavro::term {

class TextInput {
 public:
  struct Styles {
    Style prompt;
    Style text;
    Style placeholder{.faint = true};
    Style cursor{.reverse = true};
  };

  std::string prompt;
  std::string placeholder;  // shown while the value is empty
  Styles styles;
  std::size_t char_limit = 0;  // characters; 0: no limit
  // Judges the value after every change: the complaint, or nothing when the
  // value is acceptable.
  std::function<std::optional<std::string>(std::string_view)> validate;

  // Typing and editing keys and pastes, while focused; everything else is
  // ignored. Keys: characters, backspace, delete, left/right (ctrl+b/f),
  // home/end (ctrl+a/e), alt+left/right or ctrl+left/right (word),
  // ctrl+w or alt+backspace (word before), alt+d or alt+delete (word after),
  // ctrl+k (to the end), ctrl+u (to the start).
  Cmd Update(const Msg& msg);
  // One line: the prompt, then the visible part of the value with the
  // cursor, or the placeholder.
  Block View() const;

  std::string Value() const;
  void SetValue(std::string_view value);  // the cursor goes to the end
  void Reset() { SetValue(""); }
  void Focus() { focused_ = true; }
  void Blur() { focused_ = false; }
  bool Focused() const { return focused_; }
  // Cells for the value, the prompt not counted; 0: as wide as the value.
  void SetWidth(int width);
  int Width() const { return width_; }
  std::size_t Position() const { return pos_; }
  void SetPosition(std::size_t pos);
  // The last complaint of `validate`, if any.
  const std::optional<std::string>& ValidationError() const { return error_; }

 private:
  void Insert(std::u32string_view runes);
  void Erase(std::size_t from, std::size_t to);
  void Changed();
  void Scroll();

  std::u32string value_;
  std::size_t pos_ = 0;
  std::size_t offset_ = 0;  // first character shown
  bool focused_ = false;
  int width_ = 0;
  std::optional<std::string> error_;
};

}  // namespace tavro::term
