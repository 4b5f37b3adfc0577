#include "term/choice_field.h"

#include <exception>
#include <utility>

namespace tavro::term {

namespace {

constexpr int kDefaultRows = 8;
const Style kHint{.faint = true};

Block Hint(const char* text) {
  Block b;
  b.Append(Line(text, kHint));
  return b;
}

}  // namespace

void OptionsSource::Set(OptionsFn compute, const std::string* watched) {
  compute_ = std::move(compute);
  watched_ = watched;
  computed_for_.reset();
}

Cmd OptionsSource::Sync(std::uint64_t field) {
  // One computation at a time: answers that change while one runs (a held
  // arrow key) are computed once it is back, for the newest answer only.
  if (!compute_ || !watched_ || in_flight_ || computed_for_ == *watched_) return {};
  computed_for_ = *watched_;
  in_flight_ = true;
  loading_ = true;
  return Cmd([compute = compute_, answer = *watched_, field, generation = ++generation_] {
    OptionsLoadedMsg msg{.field = field, .generation = generation};
    // A computation that fails offers nothing rather than leaving the
    // field loading for ever.
    try {
      msg.options = compute(answer);
    } catch (const std::exception&) {
    }
    return msg;
  });
}

std::optional<std::vector<Option>> OptionsSource::Accept(const OptionsLoadedMsg& msg) {
  if (msg.generation != generation_) return std::nullopt;
  in_flight_ = false;
  // Overtaken: the field stays loading until the newest answer's options come.
  if (!watched_ || computed_for_ != *watched_) return std::nullopt;
  loading_ = false;
  return msg.options;
}

// --- what both share ----------------------------------------------------------

template <class Self, class Choice>
ChoiceFieldOf<Self, Choice>::ChoiceFieldOf() {
  choice_.SetHeight(kDefaultRows);
}

template <class Self, class Choice>
Self& ChoiceFieldOf<Self, Choice>::Options(std::vector<Option> options) {
  Place(std::move(options), false);
  return static_cast<Self&>(*this);
}

template <class Self, class Choice>
Self& ChoiceFieldOf<Self, Choice>::OptionsFunc(OptionsFn compute, const std::string* watched) {
  source_.Set(std::move(compute), watched);
  return static_cast<Self&>(*this);
}

template <class Self, class Choice>
Self& ChoiceFieldOf<Self, Choice>::Height(int rows) {
  choice_.SetHeight(rows);
  return static_cast<Self&>(*this);
}

template <class Self, class Choice>
Self& ChoiceFieldOf<Self, Choice>::Filterable(bool on) {
  choice_.SetFilterable(on);
  return static_cast<Self&>(*this);
}

template <class Self, class Choice>
Nav ChoiceFieldOf<Self, Choice>::Navigation(const KeyMsg& key) const {
  if (choice_.Filtering()) return Nav::kNone;  // enter and esc belong to the filter line
  return Field::Navigation(key);
}

template <class Self, class Choice>
bool ChoiceFieldOf<Self, Choice>::Take(const OptionsLoadedMsg& msg) {
  if (msg.field != this->Id()) return false;
  if (auto options = source_.Accept(msg)) Place(std::move(*options), true);
  return true;
}

template <class Self, class Choice>
std::vector<Binding> ChoiceFieldOf<Self, Choice>::Keys() const {
  if (choice_.Filtering())
    return {{{"enter"}, "enter", "keep filter", !choice_.NothingMatches()}, {{"esc"}, "esc", "clear filter"}};
  return ListKeys();
}

template <class Self, class Choice>
Block ChoiceFieldOf<Self, Choice>::Widget() const {
  if (Loading()) return Hint("loading…");
  if (choice_.Options().empty()) return Hint("no options");
  Block list = choice_.View();
  if (choice_.NothingMatches()) list.Append(Hint("nothing matches"));
  return list;
}

template class ChoiceFieldOf<SelectField, SingleChoice>;
template class ChoiceFieldOf<MultiSelectField, MultiChoice>;

// --- one option --------------------------------------------------------------

// The cursor goes to the variable's option, else the first. Fixed options
// leave the variable alone until the user answers, so a caller's answer
// that no option matches stands; computed options write the answer under
// the cursor, as the old answer may belong to options that are gone. With
// no options the variable always keeps what it holds.
void SelectField::Place(std::vector<Option> options, bool write) {
  choice_.SetOptions(std::move(options));
  if (choice_.Options().empty()) return;
  if (!choice_.SetValue(*value_)) choice_.SetValue(choice_.Options().front().value);
  if (write) *value_ = choice_.Value();
}

Cmd SelectField::Update(const Msg& msg) {
  if (Loading()) return {};
  Cmd cmd = choice_.Update(msg);
  if (choice_.Selected()) *value_ = choice_.Value();
  return cmd;
}

std::vector<Binding> SelectField::ListKeys() const {
  return {{{"up", "down"}, "↑/↓", "choose"}, {{"/"}, "/", "filter"}};
}

// --- any number of options ----------------------------------------------------

MultiSelectField& MultiSelectField::Limit(std::size_t most) {
  choice_.limit = most;
  return *this;
}

// As for one option: computed options drop the values that they lack, so
// the variable never names an option that went away.
void MultiSelectField::Place(std::vector<Option> options, bool write) {
  choice_.SetOptions(std::move(options));
  if (choice_.Options().empty()) return;
  choice_.SetValues(*values_);
  if (write) *values_ = choice_.Values();
}

Cmd MultiSelectField::Update(const Msg& msg) {
  if (Loading()) return {};
  Cmd cmd = choice_.Update(msg);
  if (!choice_.Options().empty()) *values_ = choice_.Values();
  return cmd;
}

std::vector<Binding> MultiSelectField::ListKeys() const {
  return {{{"up", "down"}, "↑/↓", "move"}, {{"space", "x"}, "space", "toggle"}, {{"/"}, "/", "filter"}};
}

}  // namespace tavro::term
