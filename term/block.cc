/*
 * Builds and measures styled text: a Line merges adjacent runs of one style into a single span, a
 * Block stacks lines, and the free functions cut, pad, slice or restyle a line by display cells
 * rather than bytes. Widths come from DisplayWidth and RuneWidth, so a wide character counts as
 * two cells and a mark as zero. Truncate and Slice walk each span rune by rune, keeping the bytes
 * of runes that fit and stopping once the target column is reached.
 */
#include "term/block.h"

#include <algorithm>

#include "base/utf8_rune.h"
#include "term/text.h"

namespace tavro::term {

Line::Line(std::string text, Style style) { Append(std::move(text), style); }

int Line::Width() const {
  int w = 0;
  for (const Span& s : spans) w += DisplayWidth(s.text);
  return w;
}

std::string Line::Plain() const {
  std::string out;
  for (const Span& s : spans) out += s.text;
  return out;
}

Line& Line::Append(std::string text, Style style) {
  // Empty text adds nothing; text in the last span's style joins that span, so "a" then "b" in one
  // style give one span "ab".
  if (text.empty()) return *this;
  if (!spans.empty() && spans.back().style == style)
    spans.back().text += text;
  else
    spans.push_back({std::move(text), style});
  return *this;
}

Line& Line::Append(const Line& other) {
  // Appending span by span lets the first span of `other` merge with this line's last when their
  // styles match.
  for (const Span& s : other.spans) Append(s.text, s.style);
  return *this;
}

int Block::Width() const {
  int w = 0;
  for (const Line& l : lines) w = std::max(w, l.Width());
  return w;
}

std::string Block::Plain() const {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Breaks go only between lines: lines "a" and "b" give "a\nb", with no trailing break.
    if (i) out += '\n';
    out += lines[i].Plain();
  }
  return out;
}

Block& Block::Append(Line line) {
  lines.push_back(std::move(line));
  return *this;
}

Block& Block::Append(const Block& below) {
  lines.insert(lines.end(), below.lines.begin(), below.lines.end());
  return *this;
}

Block Text(std::string_view text, Style style) {
  Block b;
  for (std::string& l : SplitLines(text)) b.lines.emplace_back(std::move(l), style);
  return b;
}

Block Wrapped(std::string_view text, int width, Style style) {
  Block b;
  for (std::string& l : Wrap(text, width)) b.lines.emplace_back(std::move(l), style);
  return b;
}

Line Truncate(const Line& line, int width, std::string_view tail) {
  // A line that already fits comes back unchanged, with no tail.
  if (line.Width() <= width) return line;
  Line out;
  if (width <= 0) return out;
  int tail_width = DisplayWidth(tail);
  // A tail wider than the whole width is dropped, so the text alone fills the `width` cells.
  if (tail_width > width) tail_width = 0, tail = {};
  const int room = width - tail_width;
  int used = 0;
  // `last` ends as the style of the span where the cut fell, and the tail takes it.
  Style last;
  for (const Span& s : line.spans) {
    last = s.style;
    std::string kept;
    bool full = false;
    for (std::size_t i = 0; i < s.text.size();) {
      Rune r = DecodeRune(std::string_view(s.text).substr(i));
      const int w = RuneWidth(r.value);
      // A wide rune that would straddle the limit is left out whole. Example: room 3, "ab" used 2
      // cells, next rune is 2 cells: 2 + 2 > 3, so the text stops at "ab" and the result is one
      // cell short before the tail.
      if (used + w > room) {
        full = true;
        break;
      }
      used += w;
      kept.append(s.text, i, r.size);
      i += r.size;
    }
    // The kept part of the span where the cut fell is still added; if it is empty, Append drops
    // it.
    out.Append(std::move(kept), s.style);
    if (full) break;
  }
  out.Append(std::string(tail), last);
  return out;
}

Line PadRight(Line line, int width, Style fill) {
  const int w = line.Width();
  // A line already at or past `width` comes back as it is, never cut.
  if (w < width) line.Append(std::string(static_cast<std::size_t>(width - w), ' '), fill);
  return line;
}

Line Slice(const Line& line, int from, int width) {
  Line out;
  if (width <= 0) return out;
  // `end` is exclusive: from 2 with width 3 covers cells 2, 3 and 4.
  const int end = from + width;
  int col = 0;
  for (const Span& s : line.spans) {
    std::string kept;
    for (std::size_t i = 0; i < s.text.size() && col < end;) {
      // ASCII bytes take one cell each without decoding; other runes are decoded for their width.
      if (static_cast<unsigned char>(s.text[i]) < 0x80) {  // one cell, no mark
        if (col >= from) kept += s.text[i];
        ++col;
        ++i;
        continue;
      }
      Rune r = DecodeRune(std::string_view(s.text).substr(i));
      const int w = RuneWidth(r.value);
      if (col >= from && col + w <= end) {
        // A mark belongs to the character before it, which was kept only
        // when it lay inside the slice.
        if (w > 0 || col > from || !kept.empty()) kept.append(s.text, i, r.size);
      } else if (w > 0 && col + w > from && col < end) {
        // The part of a wide character that lies inside the slice.
        const int inside = std::min(col + w, end) - std::max(col, from);
        // Example: a two-cell rune at col 4, from 5, width 3: inside = min(6, 8) - max(4, 5) = 1
        // blank.
        kept.append(static_cast<std::size_t>(inside), ' ');
      }
      col += w;
      i += r.size;
    }
    out.Append(std::move(kept), s.style);
    // Once the slice's last cell is passed, later spans are left out.
    if (col >= end) break;
  }
  return out;
}

Line WithBase(Line line, const Style& base) {
  for (Span& s : line.spans) s.style = Inherit(s.style, base);
  return line;
}

Block WithBase(Block block, const Style& base) {
  for (Line& l : block.lines) l = WithBase(std::move(l), base);
  return block;
}

}  // namespace tavro::term
