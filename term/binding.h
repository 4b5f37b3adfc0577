// Key bindings: the keys that trigger an action and how the help line names
// them.
#pragma once

#include <string>
#include <vector>

#include "term/keys.h"

namespace tavro::term {

struct Binding {
  std::vector<std::string> keys;  // key names as KeyMsg::name gives them
  std::string help_key;           // how the help line shows the keys, e.g. "↑/k"
  std::string help_desc;          // what the action does
  bool enabled = true;

  // Whether `key` triggers this binding (never while disabled).
  bool Matches(const KeyMsg& key) const;
};

}  // namespace tavro::term
