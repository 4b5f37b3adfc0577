/*
 * Implements choice lists on OptionList, which keeps every option, the indices the filter lets
 * through (shown_), a cursor into those indices and a scroll offset. Changes to the options,
 * filter text or height go through Refilter or Scroll, which keep the cursor within shown_ and the
 * offset keeping it on screen. SingleChoice reads its value from the option under the cursor;
 * MultiChoice keeps a chosen_ flag per option, indexed like Options(), beside the list. Both draw
 * through ListView and pass keys and pastes to the list, MultiChoice taking its toggle keys first
 * while no filter is open.
 */
#include "term/choice.h"

#include <utf8proc.h>

#include <algorithm>
#include <set>

#include "term/text.h"

namespace tavro::term {

namespace {

// Lowercases rune by rune with utf8proc, so labels and filter text compare without regard to case.
std::u32string Folded(std::string_view s) {
  std::u32string out = ToRunes(s);
  for (char32_t& r : out) r = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(r)));
  return out;
}


}  // namespace

void OptionList::SetOptions(std::vector<Option> options) {
  const int current = Current();
  // The value under the cursor is read before the options are replaced, since Current() indexes
  // the old ones.
  const std::string kept = current >= 0 ? options_[static_cast<std::size_t>(current)].value : std::string();
  options_ = std::move(options);
  int keep = -1;
  // The first new option with that value takes the cursor; with none, `keep` stays -1 and Refilter
  // starts at the top.
  if (current >= 0)
    for (std::size_t i = 0; i < options_.size() && keep < 0; ++i)
      if (options_[i].value == kept) keep = static_cast<int>(i);
  Refilter(keep);
}

void OptionList::SetHeight(int height) {
  height_ = std::max(height, 0);
  Scroll();
}

int OptionList::Current() const { return shown_.empty() ? -1 : shown_[static_cast<std::size_t>(cursor_)]; }

void OptionList::SetCurrent(int index) {
  if (index < 0 || index >= static_cast<int>(options_.size())) return;
  auto it = std::find(shown_.begin(), shown_.end(), index);
  // A hidden option can only be reached by dropping the filter, so the filter is cleared and
  // closed before refiltering onto `index`.
  if (it == shown_.end()) {
    filter_.Reset();
    filter_.Blur();
    filtering_ = false;
    Refilter(index);
    return;
  }
  cursor_ = static_cast<int>(it - shown_.begin());
  Scroll();
}

void OptionList::Refilter(int keep) {
  // An empty needle lets every option through. Example: filter "AP" over "Apple", "Grape", "Kiwi"
  // gives shown_ {0, 1}.
  const std::u32string needle = Folded(filter_.Value());
  shown_.clear();
  for (std::size_t i = 0; i < options_.size(); ++i)
    if (needle.empty() || Folded(options_[i].label).find(needle) != std::u32string::npos)
      shown_.push_back(static_cast<int>(i));
  // The cursor falls back to the first shown option when `keep` is -1 or filtered out.
  cursor_ = 0;
  auto it = std::find(shown_.begin(), shown_.end(), keep);
  if (it != shown_.end()) cursor_ = static_cast<int>(it - shown_.begin());
  Scroll();
}

int OptionList::Visible() const {
  const int n = static_cast<int>(shown_.size());
  return height_ > 0 ? std::min(n, height_) : n;
}

void OptionList::Move(int delta) {
  if (shown_.empty()) return;
  // Clamping lets large deltas, such as home's minus the count, land on the first or last shown
  // option.
  cursor_ = std::clamp(cursor_ + delta, 0, static_cast<int>(shown_.size()) - 1);
  Scroll();
}

void OptionList::Scroll() {
  const int n = static_cast<int>(shown_.size());
  // With no height the window spans every shown option (at least one row), so the offset clamps to
  // 0.
  const int h = height_ > 0 ? height_ : std::max(n, 1);
  if (cursor_ < offset_) offset_ = cursor_;
  // Example: height 3, offset 0, cursor moves to 4: offset becomes 4 - 3 + 1 = 2, showing rows 2
  // to 4.
  if (cursor_ >= offset_ + h) offset_ = cursor_ - h + 1;
  // The clamp also pulls the offset back when the list shrinks, so the window is not left partly
  // empty while options lie above it.
  offset_ = std::clamp(offset_, 0, std::max(n - h, 0));
}

bool OptionList::HandleKey(const KeyMsg& key) {
  const std::string& k = key.name;
  // While filtering, j and k are text for the filter, so only the arrows and ctrl keys move the
  // cursor.
  if (k == "up" || k == "ctrl+p" || (!filtering_ && k == "k")) {
    Move(-1);
    return true;
  }
  if (k == "down" || k == "ctrl+n" || (!filtering_ && k == "j")) {
    Move(1);
    return true;
  }
  // With no height a page is 10 rows.
  const int page = height_ > 0 ? height_ : 10;
  if (!filtering_) {
    if (k == "pgup") {
      Move(-page);
    } else if (k == "pgdown") {
      Move(page);
    } else if (k == "home" || k == "g") {
      Move(-static_cast<int>(shown_.size()));
    } else if (k == "end" || k == "G") {
      Move(static_cast<int>(shown_.size()));
    } else if (filterable && k == "/") {
      filtering_ = true;
      filter_.Focus();
    } else {
      // Unused keys return false so the caller can act on them.
      return false;
    }
    return true;
  }
  // From here the filter line is open and every key counts as used.
  if (k == "esc") {
    const int current = Current();
    filter_.Reset();
    filter_.Blur();
    filtering_ = false;
    // Esc drops the filter text but keeps the cursor on the option it was on.
    Refilter(current);
  } else if (k == "enter") {
    // Enter with nothing matching is swallowed and leaves the filter open.
    if (NothingMatches()) return true;
    filter_.Blur();
    filtering_ = false;
  } else {
    const int current = Current();
    const std::string before = filter_.Value();
    filter_.Update(key);
    // Refilters only when the key changed the filter text.
    if (filter_.Value() != before) Refilter(current);
  }
  return true;
}

bool OptionList::HandlePaste(const PasteMsg& paste) {
  if (!filtering_) return false;
  const int current = Current();
  filter_.Update(paste);
  Refilter(current);
  return true;
}

Line OptionList::FilterLine(const ChoiceStyles& styles) const {
  Line line("/ ", styles.filter_prompt);
  line.Append(filter_.View().lines.front());
  return line;
}

std::vector<int> OptionList::Shown() const {
  return {shown_.begin() + offset_, shown_.begin() + offset_ + Visible()};
}

std::string SingleChoice::Value() const {
  const Option* o = Selected();
  return o ? o->value : std::string();
}

const Option* SingleChoice::Selected() const {
  const int i = list_.Current();
  // The pointer addresses the list's own option, so it is good only until the options are set
  // again.
  return i < 0 ? nullptr : &list_.Options()[static_cast<std::size_t>(i)];
}

bool SingleChoice::SetValue(std::string_view value) {
  const auto& options = list_.Options();
  for (std::size_t i = 0; i < options.size(); ++i) {
    // With duplicate values the first option holding one takes the cursor.
    if (options[i].value == value) {
      list_.SetCurrent(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

namespace {

// The filter line, then a line per option shown: the cursor's mark or as
// many blanks, what `mark` adds for the option, and the option's label.
template <class Mark>
Block ListView(const OptionList& list, const ChoiceStyles& styles, const std::string& cursor_mark,
               Mark mark) {
  Block out;
  if (list.ShowsFilter()) out.Append(list.FilterLine(styles));
  const int current = list.Current();
  const int mark_width = DisplayWidth(cursor_mark);
  for (int i : list.Shown()) {
    const bool here = i == current;
    // Rows away from the cursor get blanks as wide as the mark, so labels stay aligned.
    Line line(here ? cursor_mark : Blanks(mark_width), styles.cursor);
    mark(line, i);
    line.Append(Sanitize(list.Options()[static_cast<std::size_t>(i)].label),
                here ? styles.current : styles.option);
    out.Append(std::move(line));
  }
  return out;
}

}  // namespace

Cmd SingleChoice::Update(const Msg& msg) {
  if (const auto* key = msg.As<KeyMsg>()) list_.HandleKey(*key);
  if (const auto* paste = msg.As<PasteMsg>()) list_.HandlePaste(*paste);
  return {};
}

Block SingleChoice::View() const {
  return ListView(list_, styles, cursor_mark, [](Line&, int) {});
}

void MultiChoice::SetOptions(std::vector<Option> options) {
  // Values are read from the old options before they are replaced, then looked up by value in the
  // new ones.
  const std::vector<std::string> kept = Values();
  list_.SetOptions(std::move(options));
  SetValues(kept);
}

std::vector<std::string> MultiChoice::Values() const {
  std::vector<std::string> out;
  const auto& options = list_.Options();
  // Bounding by chosen_ too covers the state before any options were set, when chosen_ is empty.
  for (std::size_t i = 0; i < options.size() && i < chosen_.size(); ++i)
    if (chosen_[i]) out.push_back(options[i].value);
  return out;
}

void MultiChoice::SetValues(const std::vector<std::string>& values) {
  const std::set<std::string> wanted(values.begin(), values.end());
  const auto& options = list_.Options();
  chosen_.assign(options.size(), false);
  // Every option holding a wanted value is chosen, duplicates included.
  for (std::size_t i = 0; i < options.size(); ++i) chosen_[i] = wanted.count(options[i].value) > 0;
}

std::size_t MultiChoice::ChosenCount() const { return static_cast<std::size_t>(std::count(chosen_.begin(), chosen_.end(), true)); }

void MultiChoice::Toggle(int index) {
  // Current() gives -1 when the filter hides everything, and then nothing toggles.
  if (index < 0) return;
  auto&& slot = chosen_[static_cast<std::size_t>(index)];
  // Dropping a choice always works; adding one only below the limit: with limit 2 and two chosen,
  // a third is ignored.
  if (slot)
    slot = false;
  else if (limit == 0 || ChosenCount() < limit)
    slot = true;
}

Cmd MultiChoice::Update(const Msg& msg) {
  if (const auto* paste = msg.As<PasteMsg>()) list_.HandlePaste(*paste);
  const auto* key = msg.As<KeyMsg>();
  if (!key) return {};
  // While filtering, space and x go to the filter text instead of toggling.
  if (!list_.Filtering() && (key->name == "space" || key->name == "x")) {
    Toggle(list_.Current());
  } else if (!list_.Filtering() && key->name == "ctrl+a") {
    // Clears all when all are chosen; otherwise chooses all only when the limit allows it.
    // Example: five options, limit 3: ctrl+a does nothing.
    const bool all = ChosenCount() == chosen_.size();
    if (all || limit == 0 || limit >= chosen_.size()) chosen_.assign(chosen_.size(), !all);
  } else {
    list_.HandleKey(*key);
  }
  return {};
}

Block MultiChoice::View() const {
  return ListView(list_, styles, cursor_mark, [this](Line& line, int i) {
    if (IsChosen(i))
      line.Append(checked_mark, styles.checked);
    else
      line.Append(unchecked_mark, styles.option);
  });
}

}  // namespace tavro::term
