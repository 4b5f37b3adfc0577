/*
 * Binds a Confirm widget to the caller's bool and can compute the field's title from other
 * answers. Update hands each message to the widget and writes the widget's value back. Sync takes
 * a snapshot of the watched strings and calls the title function only when that snapshot differs
 * from the last one.
 */
#include "term/confirm_field.h"

namespace tavro::term {

ConfirmField::ConfirmField(bool* value) : value_(value) { confirm_.SetValue(*value_); }

ConfirmField& ConfirmField::Affirmative(std::string label) {
  confirm_.affirmative = std::move(label);
  return *this;
}

ConfirmField& ConfirmField::Negative(std::string label) {
  confirm_.negative = std::move(label);
  return *this;
}

ConfirmField& ConfirmField::TitleFunc(std::function<std::string()> compute,
                                      std::vector<const std::string*> watched) {
  compute_ = std::move(compute);
  watched_ = std::move(watched);
  // Dropping the old snapshot makes the next Sync compute the title even if the watched values
  // have not changed.
  computed_for_.reset();
  return *this;
}

Cmd ConfirmField::Update(const Msg& msg) {
  Cmd cmd = confirm_.Update(msg);
  *value_ = confirm_.Value();
  return cmd;
}

Cmd ConfirmField::Sync() {
  if (!compute_) return {};
  std::vector<std::string> now;
  now.reserve(watched_.size());
  // A null pointer in the watched list reads as an empty string. For example, {&a, nullptr} with a
  // == "x" gives {"x", ""}.
  for (const std::string* w : watched_) now.push_back(w ? *w : std::string());
  if (computed_for_ == now) return {};
  computed_for_ = std::move(now);
  title_ = compute_();
  return {};
}

std::vector<Binding> ConfirmField::Keys() const {
  return {{{"left", "right"}, "←/→", "toggle"}, {{"y", "n"}, "y/n", "choose"}};
}

}  // namespace tavro::term
