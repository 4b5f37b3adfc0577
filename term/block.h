// Styled text as the views build it: a Line is a row of styled spans, a Block
// a stack of lines. Widths are display widths (term/text.h); the renderer
// neutralises control characters whatever the spans hold.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "term/style.h"

namespace tavro::term {

struct Span {
  std::string text;
  Style style;
  bool operator==(const Span&) const = default;
};

struct Line {
  std::vector<Span> spans;

  Line() = default;
  explicit Line(std::string text, Style style = {});

  int Width() const;
  std::string Plain() const;
  Line& Append(std::string text, Style style = {});
  Line& Append(const Line& other);
  bool operator==(const Line&) const = default;
};

struct Block {
  std::vector<Line> lines;

  int Width() const;  // of the widest line
  int Height() const { return static_cast<int>(lines.size()); }
  // The lines' text joined by line breaks, without styles.
  std::string Plain() const;
  Block& Append(Line line);
  Block& Append(const Block& below);
  bool operator==(const Block&) const = default;
};

// One line per line break of `text`, tabs expanded, sanitised.
Block Text(std::string_view text, Style style = {});
// `text` word-wrapped to `width` cells (term/text.h Wrap).
Block Wrapped(std::string_view text, int width, Style style = {});

// `line` cut to `width` cells, ending in `tail` (styled like the text where
// the cut falls) when it was cut.
Line Truncate(const Line& line, int width, std::string_view tail = "…");
// `line` with blanks added on the right up to `width` cells.
Line PadRight(Line line, int width, Style fill = {});
// The cells `from` .. `from + width` of `line`; a wide character cut in half
// becomes a blank.
Line Slice(const Line& line, int from, int width);
// Every span with what it leaves unset taken from `base` (Inherit).
Line WithBase(Line line, const Style& base);
Block WithBase(Block block, const Style& base);

}  // namespace tavro::term
