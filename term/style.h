// The look of a run of text: attributes and colours of the terminal's
// 256-colour palette, and the SGR sequence that selects them.
#pragma once

#include <string>

namespace tavro::term {

inline constexpr int kDefaultColor = -1;

struct Style {
  bool bold = false;
  bool faint = false;
  bool italic = false;
  bool underline = false;
  bool reverse = false;
  int fg = kDefaultColor;  // palette index 0..255, or the terminal's own colour
  int bg = kDefaultColor;

  bool operator==(const Style&) const = default;
  bool IsDefault() const { return *this == Style{}; }
};

// `over`, with what it leaves unset taken from `base`: attributes add up, and
// a colour of `over` wins over one of `base`.
Style Inherit(const Style& over, const Style& base);

// The SGR sequence that selects exactly `s` whatever was selected before.
std::string Sgr(const Style& s);

}  // namespace tavro::term
