// The help line: the keys of the screen and what they do, either as one
// short line or, when show_all is on, as full columns.
#pragma once

#include <string>
#include <vector>

#include "term/binding.h"
#include "term/block.h"

namespace tavro::term {

class Help {
 public:
  struct Styles {
    Style key{.fg = 241};
    Style desc{.fg = 239};
    Style separator{.fg = 237};
    Style ellipsis{.fg = 237};
  };

  Styles styles;
  bool show_all = false;
  std::string short_separator = " • ";
  std::string full_separator = "    ";  // between columns of the full view
  std::string ellipsis = "…";           // where bindings are left out for want of room
  int width = 0;                        // 0: no limit

  // The short line when show_all is off, else the full columns.
  Block View(const std::vector<Binding>& short_list, const std::vector<std::vector<Binding>>& full) const;
  // Enabled bindings as "key desc" joined by the separator on one line; the
  // bindings that would pass the width are replaced by the ellipsis.
  Block ShortView(const std::vector<Binding>& bindings) const;
  // One column per list, keys aligned within a column; columns that would
  // pass the width are replaced by the ellipsis.
  Block FullView(const std::vector<std::vector<Binding>>& columns) const;
};

}  // namespace tavro::term
