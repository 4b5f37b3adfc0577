/*
 * InputField and TextField bind a TextInput or TextArea editor to the caller's string. Each Update
 * hands the message to the editor and copies its value back. InputField also checks the answer
 * again while a complaint is shown and adds up and down navigation. TextField leaves the field
 * only on tab and shift+tab, because enter belongs to the editor.
 */
#include "term/input_field.h"

#include <algorithm>

namespace tavro::term {

namespace {

// Without a width of their own, fields take this many cells.
constexpr int kDefaultWidth = 60;

int FieldWidth(int width) { return width > 0 ? width : kDefaultWidth; }

}  // namespace

// --- one line ---------------------------------------------------------------

InputField::InputField(std::string* value) : EditorFieldOf(value) {
  editor_.prompt = "> ";
  editor_.SetValue(*value_);
  // Two cells are taken off for the "> " prompt, so by default the editor is 58 cells wide.
  editor_.SetWidth(FieldWidth(0) - 2);
}

InputField& InputField::Validate(ValidateFn check) {
  validate_ = std::move(check);
  return *this;
}

void InputField::SetWidth(int width) {
  Field::SetWidth(width);
  // At least one cell is left: a width of 2 gives the editor 1.
  editor_.SetWidth(std::max(FieldWidth(width) - 2, 1));
}

Cmd InputField::Update(const Msg& msg) {
  Cmd cmd = editor_.Update(msg);
  const std::string now = editor_.Value();
  // The caller's string is written only when the text changed, so a key that leaves the text as it
  // was does not check it again.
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
  // Without a validator there is never a complaint. Otherwise the result stays until the next
  // Check.
  complaint_ = validate_ ? validate_(*value_) : std::nullopt;
  return !complaint_;
}

// --- several lines ------------------------------------------------------------

TextField::TextField(std::string* value) : EditorFieldOf(value) {
  editor_.SetHeight(5);
  editor_.SetWidth(FieldWidth(0));
  editor_.SetValue(*value_);
}

TextField& TextField::Lines(int rows) {
  editor_.SetHeight(rows);
  return *this;
}

void TextField::SetWidth(int width) {
  Field::SetWidth(width);
  editor_.SetWidth(FieldWidth(width));
}

Cmd TextField::Update(const Msg& msg) {
  // A TextField has no check, so its value is copied back every time.
  Cmd cmd = editor_.Update(msg);
  *value_ = editor_.Value();
  return cmd;
}

Nav TextField::Navigation(const KeyMsg& key) const {
  if (key.name == "tab") return Nav::kNext;
  if (key.name == "shift+tab") return Nav::kPrev;
  return Nav::kNone;
}

}  // namespace tavro::term
