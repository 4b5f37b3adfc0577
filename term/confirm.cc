/*
 * A yes/no toggle: arrows or h/l flip the value, y or n set it, and the view draws both answers as
 * padded boxes, styling the chosen one apart.
 */
#include "term/confirm.h"

#include "term/layout.h"
#include "term/text.h"

namespace tavro::term {

Cmd Confirm::Update(const Msg& msg) {
  const auto* key = msg.As<KeyMsg>();
  if (!key) return {};
  const std::string& k = key->name;
  if (k == "left" || k == "h" || k == "right" || k == "l") {
    value_ = !value_;
  } else if (k == "y" || k == "Y") {
    value_ = true;
  } else if (k == "n" || k == "N") {
    value_ = false;
  }
  return {};
}

Block Confirm::View() const {
  const Padding pad{0, 3, 0, 3};
  const Block yes = Box({.text = value_ ? styles.chosen : styles.other, .padding = pad}, Sanitize(affirmative));
  const Block no = Box({.text = value_ ? styles.other : styles.chosen, .padding = pad}, Sanitize(negative));
  // Two blanks separate the boxes.
  const Block gap = Text("  ");
  const Block parts[] = {yes, gap, no};
  return JoinHorizontal(Align::kStart, parts);
}

}  // namespace tavro::term
