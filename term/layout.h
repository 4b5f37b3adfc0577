// Putting blocks together: padding, borders, side-by-side and stacked joins,
// placing a block in a box of a given size, and boxes with a style of their
// own (a card, a tab label).
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "term/block.h"

namespace tavro::term {

// Where a smaller block goes in a larger space: left or top, centre, right or
// bottom.
enum class Align { kStart, kCenter, kEnd };

struct Padding {
  int top = 0;
  int right = 0;
  int bottom = 0;
  int left = 0;
};

enum class BorderKind {
  kNormal,   // ┌─┐ │ └─┘
  kRounded,  // ╭─╮ │ ╰─╯
};

// Every line of `block` filled on the right to the block's width, then the
// padding added around it in blanks of `fill`.
Block Pad(const Block& block, Padding padding, Style fill = {});

// `block` made rectangular and framed on all four sides.
Block Border(const Block& block, BorderKind kind, Style border = {});

// Blocks side by side; shorter ones are filled with blank lines as `align`
// says (top, middle, bottom), and every block keeps its own width.
Block JoinHorizontal(Align align, std::span<const Block> blocks);
// Blocks one above the other; narrower lines are placed as `align` says
// (left, centre, right) within the widest.
Block JoinVertical(Align align, std::span<const Block> blocks);

// `block` in a box of exactly `width` by `height` cells: smaller content is
// placed as the alignments say, larger content is cut on the right and at the
// bottom.
Block Place(const Block& block, int width, int height, Align horizontal = Align::kStart,
            Align vertical = Align::kStart, Style fill = {});

// The look of a box: text style, padding, an optional border and a width.
struct BoxStyle {
  Style text;  // fills in what the content's own spans leave unset
  Padding padding;
  std::optional<BorderKind> border;
  Style border_style;
  // Width inside the border, padding included; 0 fits the content. Text is
  // wrapped to it, a block's lines are cut to it.
  int width = 0;
  Align align = Align::kStart;  // of lines narrower than the box
};

Block Box(const BoxStyle& style, std::string_view text);
Block Box(const BoxStyle& style, const Block& content);

}  // namespace tavro::term
