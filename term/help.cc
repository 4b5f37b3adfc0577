/*
 * Draws key bindings either as one short line or as columns side by side, kept within width when
 * it is set. Both views skip bindings that are turned off. Both stop at the first item or column
 * that does not fit, and add the ellipsis only if it still fits.
 */
#include "term/help.h"

#include <algorithm>

#include "term/layout.h"
#include "term/text.h"

namespace tavro::term {

Block Help::View(const std::vector<Binding>& short_list, const std::vector<std::vector<Binding>>& full) const {
  return show_all ? FullView(full) : ShortView(short_list);
}

Block Help::ShortView(const std::vector<Binding>& bindings) const {
  Line line;
  // The room needed for a space and the ellipsis.
  const int tail_width = 1 + DisplayWidth(ellipsis);
  bool first = true;
  for (const Binding& b : bindings) {
    if (!b.enabled) continue;
    Line item;
    if (!first) item.Append(short_separator, styles.separator);
    item.Append(b.help_key, styles.key);
    item.Append(" ");
    item.Append(b.help_desc, styles.desc);
    if (width > 0 && line.Width() + item.Width() > width) {
      if (line.Width() + tail_width <= width) line.Append(" " + ellipsis, styles.ellipsis);
      break;
    }
    line.Append(item);
    first = false;
  }
  Block out;
  out.Append(std::move(line));
  return out;
}

Block Help::FullView(const std::vector<std::vector<Binding>>& columns) const {
  std::vector<Block> parts;
  int used = 0;
  const Block gap = Text(full_separator);
  const int tail_width = 1 + DisplayWidth(ellipsis);
  for (const std::vector<Binding>& column : columns) {
    int key_width = 0;
    for (const Binding& b : column)
      if (b.enabled) key_width = std::max(key_width, DisplayWidth(b.help_key));
    Block block;
    for (const Binding& b : column) {
      if (!b.enabled) continue;
      Line line = PadRight(Line(b.help_key, styles.key), key_width);
      line.Append(" ");
      line.Append(b.help_desc, styles.desc);
      block.Append(std::move(line));
    }
    // A column with no enabled binding takes no room and gets no gap.
    if (block.lines.empty()) continue;
    // A gap is counted only before a column that follows another one.
    const int extra = (parts.empty() ? 0 : gap.Width()) + block.Width();
    if (width > 0 && used + extra > width) {
      if (used + tail_width <= width) parts.push_back(Text(" " + ellipsis, styles.ellipsis));
      break;
    }
    if (!parts.empty()) parts.push_back(gap);
    parts.push_back(std::move(block));
    used += extra;
  }
  return JoinHorizontal(Align::kStart, parts);
}

}  // namespace tavro::term
