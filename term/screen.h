// The grid of character cells that a frame is drawn into before it is sent
// to the terminal.
//
// The renderer keeps two grids the size of the window, the frame on the
// screen and the next one, so a cell is stored in twelve bytes: a character
// is at most four bytes of UTF-8 and is kept in the cell, and only a
// character with marks joined to it keeps its text in the grid's spill area.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "term/block.h"

namespace tavro::term {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// One cell as the grid shows it; the text is valid until the grid changes.
struct Cell {
  std::string_view text = " ";  // one character and the marks that join it
  Style style;
  // Columns taken: 1, 2 for a wide character, 0 for the cell that the wide
  // character to its left covers (its text is empty).
  int width = 1;
  bool operator==(const Cell&) const = default;
};

class CellBuffer {
 public:
  explicit CellBuffer(Size size = {});

  // Blank cells of `size`, reusing the memory held: a frame each keystroke
  // need not allocate a grid.
  void Reset(Size size);

  Size GetSize() const { return size_; }
  Cell At(int x, int y) const;
  // Whether the cell at (x, y) shows what the one of `other` there shows;
  // both grids are of one size.
  bool SameAt(int x, int y, const CellBuffer& other) const;
  // Whether the cell at (x, y) is what a cleared screen shows there.
  bool BlankAt(int x, int y) const { return cells_[Index(x, y)] == Stored{}; }

  // Draws `frame` from the top-left corner. Each line is cut at the right
  // edge (a wide character that does not fit leaves a blank), lines below
  // the last row are dropped, and control characters become their stand-ins,
  // so nothing drawn can move the cursor or change the terminal's state.
  void Draw(const Block& frame);

 private:
  static constexpr std::size_t kInline = 4;

  // A style in the cell's bytes. Colours outside the palette are written as
  // no colour at all (Sgr), so they are kept as the default one.
  struct PackedStyle {
    std::uint8_t attributes = 0;
    std::int16_t fg = kDefaultColor;
    std::int16_t bg = kDefaultColor;
    bool operator==(const PackedStyle&) const = default;
  };

  struct Stored {
    // The text when it fits, zero-filled after it; else its offset in spill_.
    char text[kInline] = {' ', 0, 0, 0};
    std::uint8_t size = 1;
    std::int8_t width = 1;
    PackedStyle style;
    bool operator==(const Stored&) const = default;
  };

  static PackedStyle Pack(const Style& s);
  static Style Unpack(const PackedStyle& p);

  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(size_.width) + static_cast<std::size_t>(x);
  }
  std::string_view TextOf(const Stored& c) const;
  void SetText(Stored& c, std::string_view text);
  void DrawLine(const Line& line, int y);

  Size size_;
  std::vector<Stored> cells_;
  std::string spill_;  // texts longer than kInline bytes, emptied by Reset
};

}  // namespace tavro::term
