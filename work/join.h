// The candidates that error messages list, each as one line of text: a name
// of the service with a line end in it must not start a line of its own.
#pragma once

#include <string>

#include "base/safe_text.h"

namespace tavro::work {

// The text that `pick` takes from each item, in order, joined by ", ".
template <class Range, class Pick>
std::string JoinPicked(const Range& items, Pick pick) {
  std::string out;
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ", ";
    first = false;
    out += SafeLine(pick(item));
  }
  return out;
}

}  // namespace tavro::work
