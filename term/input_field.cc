#include "term/input_field.h"

#include <algorithm>

namespace tavro::term {

namespace {

// Without a width of their own, fields take this many cells.
constexpr int kDefaultWidth = 60;

int FieldWidth(int width) { return width > 0 ? width : kDefaultWidth; }

}  // namespace

// --- one line ---------------------------------------------------------------

InputField::InputField(std::string* value) : value_(value) {
  input_.prompt = "> ";
  input_.SetValue(*value_);
  input_.SetWidth(FieldWidth(0) - 2);
}

InputField& InputField::Placeholder(std::string text) {
  input_.placeholder = std::move(text);
  return *this;
}

InputField& InputField::Validate(ValidateFn check) {
  validate_ = std::move(check);
  return *this;
}

InputField& InputField::CharLimit(std::size_t most) {
  input_.char_limit = most;
  return *this;
}

void InputField::SetWidth(int width) {
  Field::SetWidth(width);
  input_.SetWidth(std::max(FieldWidth(width) - 2, 1));
}

Cmd InputField::Update(const Msg& msg) {
  Cmd cmd = input_.Update(msg);
  const std::string now = input_.Value();
  if (now != *value_) {
    *value_ = now;
    // A shown complaint follows the answer, and goes once it is mended.
    if (complaint_) Check();
  }
  return cmd;
}

Nav InputField::Navigation(const KeyMsg& key) const {
  if (key.name == "down") return Nav::kNext;
  if (key.name == "up") return Nav::kPrev;
  return Field::Navigation(key);
}

bool InputField::Check() {
  complaint_ = validate_ ? validate_(*value_) : std::nullopt;
  return !complaint_;
}

// --- several lines ------------------------------------------------------------

TextField::TextField(std::string* value) : value_(value) {
  area_.SetHeight(5);
  area_.SetWidth(FieldWidth(0));
  area_.SetValue(*value_);
}

TextField& TextField::Placeholder(std::string text) {
  area_.placeholder = std::move(text);
  return *this;
}

TextField& TextField::Lines(int rows) {
  area_.SetHeight(rows);
  return *this;
}

TextField& TextField::CharLimit(std::size_t most) {
  area_.char_limit = most;
  return *this;
}

void TextField::SetWidth(int width) {
  Field::SetWidth(width);
  area_.SetWidth(FieldWidth(width));
}

Cmd TextField::Update(const Msg& msg) {
  Cmd cmd = area_.Update(msg);
  *value_ = area_.Value();
  return cmd;
}

Nav TextField::Navigation(const KeyMsg& key) const {
  if (key.name == "tab") return Nav::kNext;
  if (key.name == "shift+tab") return Nav::kPrev;
  return Nav::kNone;
}

}  // namespace tavro::term
