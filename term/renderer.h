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
  // Frames fill the window, or, `below_cursor`, take as many lines from the
  // cursor's line down as they have (the window's height at most), so that
  // what the terminal showed above stays in view; those lines are reached by
  // moves relative to the cursor.
  explicit Renderer(bool below_cursor = false) : below_cursor_(below_cursor) {}

  // The bytes that turn the screen showing the last frame into one showing
  // `frame` in a window of `size`. The first frame, a frame after a change
  // of size (of the frame's lines, below the cursor) and the first frame
  // after Invalidate() clear their area and paint everything. The output
  // ends with the default style selected.
  std::string Render(const Block& frame, Size size);

  // The screen no longer shows the last frame (the terminal was handed to
  // another program, or its contents were lost): repaint it whole.
  void Invalidate() { valid_ = false; }

  // Below the cursor: the bytes that put the cursor at the start of the line
  // after the last frame, which stays on the screen. Nothing otherwise.
  std::string Close();

 private:
  const bool below_cursor_;
  CellBuffer last_;
  CellBuffer next_;  // kept between frames for its memory
  bool valid_ = false;
  // Below the cursor: the frame's lines have been made, and the line of the
  // frame that the cursor is on.
  bool placed_ = false;
  int row_ = 0;
};

}  // namespace tavro::term
