// A yes-or-no question of a form, with labels of its own and a title that
// may be computed again whenever answers it names change.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "term/confirm.h"
#include "term/field.h"

namespace tavro::term {

class ConfirmField : public FieldOf<ConfirmField> {
 public:
  // Starts on `*value`.
  explicit ConfirmField(bool* value);

  ConfirmField& Affirmative(std::string label);
  ConfirmField& Negative(std::string label);
  // The title is `compute()`, computed again whenever one of `watched`
  // changes. It runs on the form's thread and may read the answers.
  ConfirmField& TitleFunc(std::function<std::string()> compute, std::vector<const std::string*> watched);

  Cmd Update(const Msg& msg) override;
  Cmd Sync() override;
  std::vector<Binding> Keys() const override;

 protected:
  Block Widget() const override { return confirm_.View(); }

 private:
  bool* value_;
  Confirm confirm_;
  std::function<std::string()> compute_;
  std::vector<const std::string*> watched_;
  std::optional<std::vector<std::string>> computed_for_;
};

}  // namespace tavro::term
