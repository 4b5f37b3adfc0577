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
};

class SelectField : public FieldOf<SelectField> {
 public:
  // Starts on the option whose value is `*value` once there are options.
  explicit SelectField(std::string* value);

  SelectField& Options(std::vector<Option> options);
  SelectField& OptionsFunc(OptionsFn compute, const std::string* watched);
  // Rows of options shown at once; the list scrolls.
  SelectField& Height(int rows);
  SelectField& Filterable(bool on);

  const std::vector<Option>& OptionList() const { return choice_.Options(); }
  bool Loading() const { return source_.Loading(); }

  Cmd Update(const Msg& msg) override;
  Nav Navigation(const KeyMsg& key) const override;
  bool Holds(const KeyMsg&) const override { return choice_.Filtering(); }
  Cmd Sync() override { return source_.Sync(Id()); }
  bool Take(const OptionsLoadedMsg& msg) override;
  std::vector<Binding> Keys() const override;

 protected:
  Block Widget() const override;

 private:
  void Place(std::vector<Option> options, bool write);

  std::string* value_;
  SingleChoice choice_;
  OptionsSource source_;
};

class MultiSelectField : public FieldOf<MultiSelectField> {
 public:
  // Starts with the options whose values are in `*values` chosen.
  explicit MultiSelectField(std::vector<std::string>* values);

  MultiSelectField& Options(std::vector<Option> options);
  MultiSelectField& OptionsFunc(OptionsFn compute, const std::string* watched);
  MultiSelectField& Height(int rows);
  MultiSelectField& Filterable(bool on);
  MultiSelectField& Limit(std::size_t most);

  const std::vector<Option>& OptionList() const { return choice_.Options(); }
  bool Loading() const { return source_.Loading(); }

  Cmd Update(const Msg& msg) override;
  Nav Navigation(const KeyMsg& key) const override;
  bool Holds(const KeyMsg&) const override { return choice_.Filtering(); }
  Cmd Sync() override { return source_.Sync(Id()); }
  bool Take(const OptionsLoadedMsg& msg) override;
  std::vector<Binding> Keys() const override;

 protected:
  Block Widget() const override;

 private:
  void Place(std::vector<Option> options, bool write);

  std::vector<std::string>* values_;
  MultiChoice choice_;
  OptionsSource source_;
};

}  // namespace tavro::term
