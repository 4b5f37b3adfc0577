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

class InputField : public FieldOf<InputField> {
 public:
  explicit InputField(std::string* value);

  InputField& Placeholder(std::string text);
  InputField& Validate(ValidateFn check);
  InputField& CharLimit(std::size_t most);

  void SetWidth(int width) override;
  Cmd Update(const Msg& msg) override;
  Nav Navigation(const KeyMsg& key) const override;
  bool Check() override;
  std::vector<Binding> Keys() const override { return {}; }

 protected:
  Block Widget() const override { return input_.View(); }
  void OnFocus(bool on) override { on ? input_.Focus() : input_.Blur(); }

 private:
  std::string* value_;
  TextInput input_;
  ValidateFn validate_;
};

// Enter starts a new line here, so only tab and shift+tab leave it.
class TextField : public FieldOf<TextField> {
 public:
  explicit TextField(std::string* value);

  TextField& Placeholder(std::string text);
  TextField& Lines(int rows);
  TextField& CharLimit(std::size_t most);

  void SetWidth(int width) override;
  Cmd Update(const Msg& msg) override;
  Nav Navigation(const KeyMsg& key) const override;
  std::vector<Binding> Keys() const override { return {{{"enter"}, "enter", "new line"}}; }

 protected:
  Block Widget() const override { return area_.View(); }
  void OnFocus(bool on) override { on ? area_.Focus() : area_.Blur(); }

 private:
  std::string* value_;
  TextArea area_;
};

}  // namespace tavro::term
