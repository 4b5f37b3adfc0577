// Lists to choose from: one option (SingleChoice) or any number of them
// (MultiChoice). Both scroll within a height and can be filtered: "/" opens
// the filter line, typing narrows the options to those whose label holds the
// text (case folded), enter keeps the filter, esc drops it. A filter that
// lets no option through cannot be kept: enter leaves its line open, since
// a list that shows nothing offers nothing to choose. While the filter line
// is open it takes every key but the cursor's; a form should hand it enter
// and esc too (see Filtering()).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "term/block.h"
#include "term/cmd.h"
#include "term/msg.h"
#include "term/text_input.h"

namespace tavro::term {

struct Option {
  std::string label;  // what the list shows
  std::string value;  // what choosing it gives
  bool operator==(const Option&) const = default;
};

struct ChoiceStyles {
  Style cursor{.fg = 212};  // the mark before the option under the cursor
  Style current{.fg = 212};
  Style option;
  Style checked{.fg = 42};
  Style filter_prompt{.fg = 212};
};

// The cursor, scrolling and filtering shared by the two lists.
class OptionList {
 public:
  bool filterable = true;

  // Keeps the cursor on the option with the same value when there is one.
  void SetOptions(std::vector<Option> options);
  const std::vector<Option>& Options() const { return options_; }
  // Rows of options shown; 0 shows them all.
  void SetHeight(int height);
  int Height() const { return height_; }

  bool Filtering() const { return filtering_; }
  std::string Filter() const { return filter_.Value(); }
  // Whether there are options and the filter hides every one of them.
  bool NothingMatches() const { return shown_.empty() && !options_.empty(); }
  // The option under the cursor as an index into Options(); -1 when the
  // filter leaves none.
  int Current() const;
  // Moves the cursor to option `index` (dropping a filter that hides it).
  void SetCurrent(int index);

  // Cursor keys (up/k/ctrl+p, down/j/ctrl+n, pgup, pgdown, home/g, end/G)
  // and the filter's keys; true when the key was used.
  bool HandleKey(const KeyMsg& key);
  bool HandlePaste(const PasteMsg& paste);

  // The filter line, shown while a filter is open or set.
  bool ShowsFilter() const { return filtering_ || !filter_.Value().empty(); }
  Line FilterLine(const ChoiceStyles& styles) const;
  // The options on screen, as indices into Options(), top to bottom.
  std::vector<int> Shown() const;

 private:
  int Visible() const;
  void Refilter(int keep);
  void Move(int delta);
  void Scroll();

  std::vector<Option> options_;
  std::vector<int> shown_;  // indices of the options the filter lets through
  int cursor_ = 0;          // index into shown_
  int offset_ = 0;          // first of shown_ on screen
  int height_ = 0;
  bool filtering_ = false;
  TextInput filter_;
};

class SingleChoice {
 public:
  ChoiceStyles styles;
  std::string cursor_mark = "> ";

  void SetOptions(std::vector<Option> options) { list_.SetOptions(std::move(options)); }
  const std::vector<Option>& Options() const { return list_.Options(); }
  void SetHeight(int height) { list_.SetHeight(height); }
  void SetFilterable(bool on) { list_.filterable = on; }
  bool Filtering() const { return list_.Filtering(); }
  bool NothingMatches() const { return list_.NothingMatches(); }

  // The value of the option under the cursor; empty when none is shown.
  std::string Value() const;
  const Option* Selected() const;
  // Moves the cursor to the first option with `value`; false when none has it.
  bool SetValue(std::string_view value);

  Cmd Update(const Msg& msg);
  Block View() const;

 private:
  OptionList list_;
};

class MultiChoice {
 public:
  ChoiceStyles styles;
  std::string cursor_mark = "> ";
  std::string checked_mark = "[x] ";
  std::string unchecked_mark = "[ ] ";
  std::size_t limit = 0;  // most options that may be chosen; 0: no limit

  // Options whose values were chosen stay chosen.
  void SetOptions(std::vector<Option> options);
  const std::vector<Option>& Options() const { return list_.Options(); }
  void SetHeight(int height) { list_.SetHeight(height); }
  void SetFilterable(bool on) { list_.filterable = on; }
  bool Filtering() const { return list_.Filtering(); }
  bool NothingMatches() const { return list_.NothingMatches(); }

  // The chosen values in the order of the options.
  std::vector<std::string> Values() const;
  void SetValues(const std::vector<std::string>& values);
  bool IsChosen(int index) const { return chosen_[static_cast<std::size_t>(index)]; }

  // Besides the list's keys: space or x chooses or drops the option under
  // the cursor, ctrl+a chooses every option (or drops them all when all
  // are chosen).
  Cmd Update(const Msg& msg);
  Block View() const;

 private:
  void Toggle(int index);
  std::size_t ChosenCount() const;

  OptionList list_;
  std::vector<bool> chosen_;
};

}  // namespace tavro::term
