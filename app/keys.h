// The program's key bindings and the lists of them that the help line shows
// on each screen. Descriptions come from the catalogue in the language that
// start-up fixed.
#pragma once

#include <vector>

#include "term/binding.h"

namespace tavro::app {

enum class Screen { kTables = 0, kItems, kItem, kComment, kSearch, kForm, kPick };

struct KeyMap {
  term::Binding Up, Down, Open, Back, Tab, New, Search, Comment, Browser, Refresh, Send, Help, Quit,
      State, Owner, Priority, Board, Cycle, Left, Right, MoveLeft, MoveRight;
};

KeyMap NewKeys();

// What the help line offers: the short list, and the full list as one column.
struct Bindings {
  std::vector<term::Binding> short_list;
  std::vector<term::Binding> full;
};

// The bindings of `screen`; on the items screen they depend on whether the
// board is shown and whether the items are a project's (else a search's).
Bindings ScreenBindings(const KeyMap& k, Screen screen, bool board, bool project);

}  // namespace tavro::app
