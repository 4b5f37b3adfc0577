// A yes-or-no choice between two buttons with labels of their own.
#pragma once

#include <string>

#include "term/block.h"
#include "term/cmd.h"
#include "term/msg.h"

namespace tavro::term {

class Confirm {
 public:
  struct Styles {
    Style chosen{.bold = true, .fg = 230, .bg = 212};
    Style other{.fg = 252, .bg = 237};
  };

  std::string affirmative = "Yes";
  std::string negative = "No";
  Styles styles;

  bool Value() const { return value_; }
  void SetValue(bool yes) { value_ = yes; }

  // left/h and right/l move between the buttons; y and n choose one.
  Cmd Update(const Msg& msg);
  // The two buttons side by side, the chosen one highlighted.
  Block View() const;

 private:
  bool value_ = true;
};

}  // namespace tavro::term
