// Choice fields of a form: one option (SelectField) or any number of them
// (MultiSelectField). Their options are fixed, or computed again in the
// background whenever another answer changes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "term/choice.h"
#include "term/field.h"

namespace tavro::term {

// Computes options from the answer they depend on. It runs on a background
// thread with a copy of that answer, so it must reach nothing else that the
// form's thread changes.
using OptionsFn = std::function<std::vector<Option>(const std::string& answer)>;

// The background computation of a choice's options: one task each time the
// watched answer differs from the one last computed for.
class OptionsSource {
 public:
  void Set(OptionsFn compute, const std::string* watched);
  bool Loading() const { return loading_; }
  Cmd Sync(std::uint64_t field);
  // The options of `msg` when it answers the latest computation.
  std::optional<std::vector<Option>> Accept(const OptionsLoadedMsg& msg);

 private:
  OptionsFn compute_;
  const std::string* watched_ = nullptr;
  std::optional<std::string> computed_for_;
  std::uint64_t generation_ = 0;
  bool loading_ = false;
  bool in_flight_ = false;
};

// What both choice fields are made of: a list of options, fixed or
// computed, that scrolls within a height and may be filtered.
template <class Self, class Choice>
class ChoiceFieldOf : public FieldOf<Self> {
 public:
  Self& Options(std::vector<Option> options);
  Self& OptionsFunc(OptionsFn compute, const std::string* watched);
  // Rows of options shown at once; the list scrolls.
  Self& Height(int rows);
  Self& Filterable(bool on);

  const std::vector<Option>& OptionList() const { return choice_.Options(); }
  bool Loading() const { return source_.Loading(); }

  Nav Navigation(const KeyMsg& key) const override;
  bool Holds(const KeyMsg&) const override { return choice_.Filtering(); }
  // A list whose filter hides every option is no answer: what was chosen
  // before the filter hid it is not on the screen to be taken.
  bool Check() override { return !choice_.NothingMatches(); }
  Cmd Sync() override { return source_.Sync(this->Id()); }
  bool Take(const OptionsLoadedMsg& msg) override;
  std::vector<Binding> Keys() const override;

 protected:
  ChoiceFieldOf();

  Block Widget() const override;
  // Shows `options`, and with `write` (they were computed) keeps the
  // variable to what they offer.
  virtual void Place(std::vector<Option> options, bool write) = 0;
  // The keys of the list while no filter is being typed.
  virtual std::vector<Binding> ListKeys() const = 0;

  Choice choice_;
  OptionsSource source_;
};

class SelectField : public ChoiceFieldOf<SelectField, SingleChoice> {
 public:
  // Starts on the option whose value is `*value` once there are options.
  explicit SelectField(std::string* value) : value_(value) {}

  Cmd Update(const Msg& msg) override;

 protected:
  void Place(std::vector<Option> options, bool write) override;
  std::vector<Binding> ListKeys() const override;

 private:
  std::string* value_;
};

class MultiSelectField : public ChoiceFieldOf<MultiSelectField, MultiChoice> {
 public:
  // Starts with the options whose values are in `*values` chosen.
  explicit MultiSelectField(std::vector<std::string>* values) : values_(values) {}

  MultiSelectField& Limit(std::size_t most);

  Cmd Update(const Msg& msg) override;

 protected:
  void Place(std::vector<Option> options, bool write) override;
  std::vector<Binding> ListKeys() const override;

 private:
  std::vector<std::string>* values_;
};

extern template class ChoiceFieldOf<SelectField, SingleChoice>;
extern template class ChoiceFieldOf<MultiSelectField, MultiChoice>;

}  // namespace tavro::term
