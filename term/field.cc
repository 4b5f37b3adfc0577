#include "term/field.h"

#include <atomic>

#include "base/safe_text.h"

namespace tavro::term {

namespace {

std::atomic<std::uint64_t> next_field_id{1};

const Style kTitle{.bold = true};
const Style kFocusedTitle{.bold = true, .fg = 212};
const Style kDescription{.faint = true};
const Style kComplaint{.fg = 9};

}  // namespace

Field::Field() : id_(next_field_id.fetch_add(1)) {}

void Field::Focus() {
  focused_ = true;
  OnFocus(true);
}

void Field::Blur() {
  focused_ = false;
  OnFocus(false);
}

Nav Field::Navigation(const KeyMsg& key) const {
  if (key.name == "tab" || key.name == "enter") return Nav::kNext;
  if (key.name == "shift+tab") return Nav::kPrev;
  return Nav::kNone;
}

Block Field::View() const {
  // Titles and complaints may carry the service's data or what the user
  // typed: Wrapped sanitises them, as the widgets do their own text. A
  // title is one line of it, which wraps but never breaks where the text
  // held a line end.
  const int width = width_ > 0 ? width_ : 1 << 20;
  Block out;
  if (!title_.empty()) out.Append(Wrapped(SafeLine(title_), width, focused_ ? kFocusedTitle : kTitle));
  if (!description_.empty()) out.Append(Wrapped(description_, width, kDescription));
  out.Append(Widget());
  if (complaint_) out.Append(Wrapped("* " + *complaint_, width, kComplaint));
  return out;
}

}  // namespace tavro::term
