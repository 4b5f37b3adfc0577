// Text fields of a form: one line with a placeholder and a check of the
// answer (InputField), and free text over several lines (TextField).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "term/field.h"
#include "term/text_area.h"
#include "term/text_input.h"

namespace tavro::term {

// The complaint about an answer, or nothing when it is acceptable.
using ValidateFn = std::function<std::optional<std::string>(std::string_view answer)>;

// What both text fields are made of: an editor of the answer, with a
// placeholder and a most length.
template <class Self, class Editor>
class EditorFieldOf : public FieldOf<Self> {
 public:
  Self& Placeholder(std::string text) {
    editor_.placeholder = std::move(text);
    return static_cast<Self&>(*this);
  }
  Self& CharLimit(std::size_t most) {
    editor_.char_limit = most;
    return static_cast<Self&>(*this);
  }

 protected:
  explicit EditorFieldOf(std::string* value) : value_(value) {}

  Block Widget() const override { return editor_.View(); }
  void OnFocus(bool on) override { on ? editor_.Focus() : editor_.Blur(); }

  std::string* value_;
  Editor editor_;
};

class InputField : public EditorFieldOf<InputField, TextInput> {
 public:
  explicit InputField(std::string* value);

  InputField& Validate(ValidateFn check);

  void SetWidth(int width) override;
  Cmd Update(const Msg& msg) override;
  Nav Navigation(const KeyMsg& key) const override;
  bool Check() override;
  std::vector<Binding> Keys() const override { return {}; }

 private:
  ValidateFn validate_;
};

// Enter starts a new line here, so only tab and shift+tab leave it.
class TextField : public EditorFieldOf<TextField, TextArea> {
 public:
  explicit TextField(std::string* value);

  TextField& Lines(int rows);

  void SetWidth(int width) override;
  Cmd Update(const Msg& msg) override;
  Nav Navigation(const KeyMsg& key) const override;
  std::vector<Binding> Keys() const override { return {{{"enter"}, "enter", "new line"}}; }
};

}  // namespace tavro::term
