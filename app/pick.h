// The pickers of the item detail screen: one single-choice form for the
// item's state, owner or priority, shown inside the screen. The picker keeps
// the code of the item it was opened for, which its choice is saved to.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/messages.h"
#include "term/choice.h"
#include "term/cmd.h"
#include "term/form.h"

namespace tavro::app {

struct Pick {
  PickKind kind = PickKind::kState;
  std::string code;   // the item the picker was opened for
  std::string value;  // the chosen option's value, written by the form
  term::Form form;
};

struct OpenedPick {
  std::shared_ptr<Pick> pick;
  term::Cmd init;  // the form's first command
};

// The picker over `ready`'s options, starting on its current value; it ends
// with PickDoneMsg or PickAbortMsg. `width` 0 leaves the form its own width.
OpenedPick OpenPick(const PickReadyMsg& ready, int width, int height);

// The picker's height in a window `h` rows high, and the new-item form's
// when it opens.
int PickHeight(int h);
int FormHeight(int h);

}  // namespace tavro::app
