// Sends frames to the terminal: each frame is drawn into a cell buffer the
// size of the window, and only the cells that differ from the last frame are
// written, as cursor moves, style changes and text in one string.
#pragma once

#include <string>

#include "term/block.h"
#include "term/screen.h"

namespace tavro::term {

class Renderer {
 public:
  // The bytes that turn the screen showing the last frame into one showing
  // `frame` in a window of `size`. The first frame, a frame after a change
  // of size and the first frame after Invalidate() clear the screen and
  // paint everything. The output ends with the default style selected.
  std::string Render(const Block& frame, Size size);

  // The screen no longer shows the last frame (the terminal was handed to
  // another program, or its contents were lost): repaint it whole.
  void Invalidate() { valid_ = false; }

 private:
  CellBuffer last_;
  CellBuffer next_;  // kept between frames for its memory
  bool valid_ = false;
};

}  // namespace tavro::term
