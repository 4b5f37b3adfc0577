// The grid of character cells that a frame is drawn into before it is sent
// to the terminal.
#pragma once

#include <string>
#include <vector>

#include "term/block.h"

namespace tavro::term {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Cell {
  std::string text = " ";  // one character and the marks that join it
  Style style;
  // Columns taken: 1, 2 for a wide character, 0 for the cell that the wide
  // character to its left covers (its text is empty).
  int width = 1;
  // The cheap members first: most cells of two frames differ, if at all,
  // in their style, and text is compared last.
  bool operator==(const Cell& o) const { return width == o.width && style == o.style && text == o.text; }
};

class CellBuffer {
 public:
  explicit CellBuffer(Size size = {});

  // Blank cells of `size`, reusing the memory held: a frame each keystroke
  // need not allocate a grid.
  void Reset(Size size);

  Size GetSize() const { return size_; }
  const Cell& At(int x, int y) const { return cells_[Index(x, y)]; }

  // Draws `frame` from the top-left corner. Each line is cut at the right
  // edge (a wide character that does not fit leaves a blank), lines below
  // the last row are dropped, and control characters become placeholders,
  // so nothing drawn can move the cursor or change the terminal's state.
  void Draw(const Block& frame);

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(size_.width) + static_cast<std::size_t>(x);
  }
  void DrawLine(const Line& line, int y);

  Size size_;
  std::vector<Cell> cells_;
};

}  // namespace tavro::term
