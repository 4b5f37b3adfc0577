// The model-update-view loop. The loop owns the terminal while it runs: it
// turns input, window changes and the results of background tasks into
// messages, hands them one at a time to the model's Update, starts the
// tasks that Update asks for, and draws the model's View after each round
// of messages, writing only what changed.
#pragma once

#include <chrono>
#include <functional>

#include "base/error.h"
#include "term/block.h"
#include "term/cmd.h"
#include "term/msg.h"
#include "term/terminal.h"

namespace tavro::term {

class Model {
 public:
  virtual ~Model() = default;
  // The command to start with, asked for before the first message.
  virtual Cmd Init() { return {}; }
  // Applies one message to the model and returns what to do next. Runs on
  // the loop's thread; slow work belongs in the tasks of the command, which
  // must not touch the model but get what they need by value.
  virtual Cmd Update(const Msg& msg) = 0;
  // The screen: lines beyond the window's width or height are cut off.
  virtual Block View() const = 0;
};

struct RunOptions {
  TerminalOptions terminal;
  // Draw the view in the lines from the cursor down rather than on the
  // whole screen (never the alternate one), and leave its last frame there
  // with the cursor on the line after it.
  bool below_cursor = false;
  // How long a lone Escape byte waits for the rest of an escape sequence
  // before it counts as the Escape key.
  std::chrono::milliseconds escape_timeout{50};
  // Called once the loop has had nothing to do for `settle_after` since the
  // model last changed: memory freed by a burst of work (a load's answer
  // replacing a list, a board closed) can be given back then without taxing
  // each keystroke.
  std::function<void()> on_settled;
  std::chrono::milliseconds settle_after{250};
};

// Runs `model` on `terminal` until an Update returns Cmd::Quit() (ok) or the
// terminal fails or goes away (an error). The terminal is entered on start
// and left on every way out. Tasks still running at the end are not waited
// for; their messages are dropped.
Status Run(Terminal& terminal, Model& model, const RunOptions& options = {});
// Runs `model` on the terminal of this process (OpenTerminal).
Status Run(Model& model, const RunOptions& options = {});

}  // namespace tavro::term
