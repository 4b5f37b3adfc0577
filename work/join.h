// The candidates that error messages list.
#pragma once

#include <string>

namespace tavro::work {

// The text that `pick` takes from each item, in order, joined by ", ".
template <class Range, class Pick>
std::string JoinPicked(const Range& items, Pick pick) {
  std::string out;
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ", ";
    first = false;
    out += pick(item);
  }
  return out;
}

}  // namespace tavro::work
