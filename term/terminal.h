// The terminal as the message loop sees it. PosixTerminal (posix_tty.cc) is
// the real one; tests put a fake in its place.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "term/screen.h"

namespace tavro::term {

struct TerminalOptions {
  bool alt_screen = true;       // draw on the alternate screen, which hides what was there
  bool bracketed_paste = true;  // have pastes marked, so they arrive as one PasteMsg
};

// What happened while Terminal::Wait waited; several things may come at once.
struct TerminalEvents {
  std::string input;          // bytes typed or pasted
  bool resized = false;       // the window changed size
  bool repaint = false;       // the screen no longer shows what was drawn (after a resume)
  bool woken = false;         // the wake descriptor is readable
  bool input_closed = false;  // the terminal went away
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Raw input, hidden cursor, no automatic wrapping at the right margin,
  // and the alternate screen and bracketed paste as asked.
  virtual Status Enter(const TerminalOptions& options) = 0;
  // Undoes Enter; does nothing when not entered.
  virtual void Leave() = 0;
  virtual Size GetSize() = 0;
  // Waits until there is input, a window or screen event, or `wake_fd` (a
  // descriptor that becomes readable when messages are queued; -1 for none)
  // is readable, or until `timeout` passes (no timeout: wait as long as it
  // takes). An interrupted wait returns with nothing.
  virtual Result<TerminalEvents> Wait(int wake_fd, std::optional<std::chrono::milliseconds> timeout) = 0;
  virtual Status Write(std::string_view bytes) = 0;
};

// Whether `fd` is an interactive terminal (the console test of the programs).
bool IsTerminal(int fd);

// The terminal of this process: standard input and output when both are
// terminals, else the controlling terminal /dev/tty.
Result<std::unique_ptr<Terminal>> OpenTerminal();
// A terminal on given descriptors, which stay open when it is destroyed.
std::unique_ptr<Terminal> TerminalOn(int in_fd, int out_fd);

}  // namespace tavro::term
