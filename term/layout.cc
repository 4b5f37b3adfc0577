/*
 * Builds rectangles of styled lines into larger ones: padding, borders, side-by-side and stacked
 * joins, fixed-size placement, and styled boxes. Pad and Border first make a block rectangular
 * with FilledTo, then hand it to PadExact and BorderExact, which assume every line is already
 * `inner` cells wide and never measure again. Offset gives the blanks before content for every
 * alignment; Aligned uses it per line, JoinHorizontal and Place per row. Box goes through Frame,
 * which wraps, cuts or aligns every line to the inner width before padding and border.
 */
#include "term/layout.h"

#include <algorithm>

#include "term/text.h"

namespace tavro::term {

namespace {


// The blanks before a line of width `w` in a space of `room` cells.
int Offset(Align align, int w, int room) {
  // For kCenter the odd blank goes after: w 3 in room 8 gives 2 before and 3 after. A w above room
  // gives a negative result, which Aligned avoids by returning early and Place clamps.
  switch (align) {
    case Align::kStart: return 0;
    case Align::kCenter: return (room - w) / 2;
    case Align::kEnd: return room - w;
  }
  // Reached only for a value outside the three enumerators.
  return 0;
}

// `line`, `w` cells wide, placed in `width` cells.
Line Aligned(const Line& line, int w, int width, Align align, Style fill) {
  // A line as wide or wider is returned whole, not cut; Frame and Place cut first.
  if (w >= width) return line;
  const int before = Offset(align, w, width);
  Line out;
  // Only the blanks take `fill`; the line keeps its own spans.
  out.Append(Blanks(before), fill);
  out.Append(line);
  out.Append(Blanks(width - w - before), fill);
  return out;
}

Line Aligned(const Line& line, int width, Align align, Style fill) {
  return Aligned(line, line.Width(), width, align, fill);
}

struct BorderGlyphs {
  const char* top_left;
  const char* top_right;
  const char* bottom_left;
  const char* bottom_right;
  const char* horizontal;
  const char* vertical;
};

// Every kind but kRounded gets square corners; both share the same edge glyphs.
BorderGlyphs Glyphs(BorderKind kind) {
  switch (kind) {
    case BorderKind::kRounded: return {"╭", "╮", "╰", "╯", "─", "│"};
    case BorderKind::kNormal: break;
  }
  return {"┌", "┐", "└", "┘", "─", "│"};
}

// A count of zero or less gives an empty string, so the corners of a zero-width box meet.
std::string Repeat(const char* s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Every line of `block` filled on the right to `inner` cells.
Block FilledTo(Block block, int inner, Style fill) {
  // Filled to the widest line, which makes the block rectangular.
  for (Line& l : block.lines) l = PadRight(std::move(l), inner, fill);
  return block;
}

// Pad and Border for a block whose lines are all `inner` cells wide, which
// a box knows without measuring them again: a board of cards is mostly boxes.
Block PadExact(const Block& block, int inner, Padding padding, Style fill) {
  // Example: inner 10, left 2, right 1 gives blank rows of 13 cells above and below.
  const int width = inner + padding.left + padding.right;
  Block out;
  out.lines.reserve(block.lines.size() + static_cast<std::size_t>(padding.top + padding.bottom));
  for (int i = 0; i < padding.top; ++i) out.Append(Line(Blanks(width), fill));
  for (const Line& l : block.lines) {
    Line line;
    line.Append(Blanks(padding.left), fill);
    line.Append(l);
    line.Append(Blanks(padding.right), fill);
    out.Append(std::move(line));
  }
  for (int i = 0; i < padding.bottom; ++i) out.Append(Line(Blanks(width), fill));
  return out;
}

Block BorderExact(const Block& block, int inner, BorderKind kind, Style border) {
  const BorderGlyphs g = Glyphs(kind);
  Block out;
  out.lines.reserve(block.lines.size() + 2);
  // The top edge is inner plus 2 cells wide; each middle row matches it with a vertical glyph at
  // both ends.
  out.Append(Line(std::string(g.top_left) + Repeat(g.horizontal, inner) + g.top_right, border));
  for (const Line& l : block.lines) {
    Line line(g.vertical, border);
    line.Append(l);
    line.Append(g.vertical, border);
    out.Append(std::move(line));
  }
  out.Append(Line(std::string(g.bottom_left) + Repeat(g.horizontal, inner) + g.bottom_right, border));
  return out;
}

}  // namespace

Block Pad(const Block& block, Padding padding, Style fill) {
  const int inner = block.Width();
  return PadExact(FilledTo(block, inner, fill), inner, padding, fill);
}

Block Border(const Block& block, BorderKind kind, Style border) {
  const int inner = block.Width();
  // Short lines are filled in the default style, not the border's.
  return BorderExact(FilledTo(block, inner, {}), inner, kind, border);
}

Block JoinHorizontal(Align align, std::span<const Block> blocks) {
  int height = 0;
  for (const Block& b : blocks) height = std::max(height, b.Height());
  Block out;
  out.lines.resize(static_cast<std::size_t>(height));
  for (const Block& b : blocks) {
    const int width = b.Width();
    // Blank rows above this block: tallest 5, this 2 gives 3 for kEnd and 1 for kCenter.
    const int top = Offset(align, b.Height(), height);
    for (int y = 0; y < height; ++y) {
      const int src = y - top;
      // Rows outside the block are empty lines padded to the block's width, so the next block
      // starts in the same column on every row.
      Line part = src >= 0 && src < b.Height() ? b.lines[static_cast<std::size_t>(src)] : Line();
      out.lines[static_cast<std::size_t>(y)].Append(PadRight(std::move(part), width));
    }
  }
  return out;
}

Block JoinVertical(Align align, std::span<const Block> blocks) {
  int width = 0;
  for (const Block& b : blocks) width = std::max(width, b.Width());
  Block out;
  for (const Block& b : blocks)
    for (const Line& l : b.lines) out.Append(Aligned(l, width, align, {}));
  return out;
}

Block Place(const Block& block, int width, int height, Align horizontal, Align vertical, Style fill) {
  Block out;
  // A non-positive size gives no lines at all.
  if (width <= 0 || height <= 0) return out;
  // Content taller than the box gives a negative offset; clamping to 0 cuts at the bottom: 10
  // rows, height 4, kCenter gives -3, so rows 0 to 3 show.
  const int top = std::max(Offset(vertical, block.Height(), height), 0);
  for (int y = 0; y < height; ++y) {
    const int src = y - top;
    if (src < 0 || src >= block.Height()) {
      out.Append(Line(Blanks(width), fill));
      continue;
    }
    const Line& l = block.lines[static_cast<std::size_t>(src)];
    // Lines too wide ignore `horizontal`: they keep their first `width` cells and are padded to
    // exactly `width`.
    out.Append(l.Width() > width ? PadRight(Slice(l, 0, width), width, fill) : Aligned(l, width, horizontal, fill));
  }
  return out;
}

namespace {

Block Frame(const BoxStyle& style, Block content) {
  const Padding& p = style.padding;
  // Width 20 with padding 2 and 2 gives 16; a box narrower than its padding gives 0.
  const int inner = style.width > 0 ? std::max(style.width - p.left - p.right, 0) : content.Width();
  for (Line& l : content.lines) {
    int w = l.Width();
    if (w > inner) {
      l = Truncate(l, inner);
      // Measured again from the cut line rather than assumed to be `inner`.
      w = l.Width();
    }
    l = Aligned(l, w, inner, style.align, {});
  }
  // Every line is `inner` cells wide now.
  const Style fill{.reverse = style.text.reverse, .bg = style.text.bg};
  Block boxed = PadExact(WithBase(std::move(content), style.text), inner, p, fill);
  // The border spans inner plus both paddings.
  if (style.border) boxed = BorderExact(boxed, inner + p.left + p.right, *style.border, style.border_style);
  return boxed;
}

}  // namespace

Block Box(const BoxStyle& style, std::string_view text) {
  const int inner = style.width - style.padding.left - style.padding.right;
  // Wrapping is kept at 1 or more: width 6 with padding 3 and 3 wraps to 1, then Frame cuts lines
  // to 0. Width 0 keeps the text's own lines.
  return Frame(style, style.width > 0 ? Wrapped(text, std::max(inner, 1)) : Text(text));
}

Block Box(const BoxStyle& style, const Block& content) { return Frame(style, content); }

}  // namespace tavro::term
