/*
 * Keeps a one-line value as characters, with the cursor index pos_ and offset_, the first
 * character shown. Edits go through Insert and Erase, which call Changed to rerun validate and
 * then Scroll. Moves go through SetPosition, which only scrolls. Width 0 means no scrolling:
 * offset_ stays 0 and View draws the whole value.
 */
#include "term/text_input.h"

#include <algorithm>

#include "term/editing.h"
#include "term/text.h"

namespace tavro::term {

std::string TextInput::Value() const { return FromRunes(value_); }

void TextInput::SetValue(std::string_view value) {
  value_ = Insertable(value, false);
  if (char_limit > 0 && value_.size() > char_limit) value_.resize(char_limit);
  // Changed runs validate even when the value is set or reset.
  pos_ = value_.size();
  Changed();
}

void TextInput::SetWidth(int width) {
  // A negative width becomes 0, which turns scrolling off.
  width_ = std::max(width, 0);
  Scroll();
}

void TextInput::SetPosition(std::size_t pos) {
  pos_ = std::min(pos, value_.size());
  Scroll();
}

void TextInput::Insert(std::u32string_view runes) {
  if (char_limit > 0) {
    const std::size_t room = value_.size() < char_limit ? char_limit - value_.size() : 0;
    runes = runes.substr(0, room);
  }
  // When the limit leaves no room, nothing changes and validate does not run.
  if (runes.empty()) return;
  value_.insert(pos_, runes);
  pos_ += runes.size();
  Changed();
}

void TextInput::Erase(std::size_t from, std::size_t to) {
  if (from >= to) return;
  value_.erase(from, to - from);
  pos_ = from;
  Changed();
}

void TextInput::Changed() {
  error_ = validate ? validate(Value()) : std::nullopt;
  Scroll();
}

void TextInput::Scroll() {
  if (width_ <= 0) {
    offset_ = 0;
    return;
  }
  offset_ = std::min(offset_, pos_);
  // The cursor's cell must fit after the text before it.
  const int cursor = pos_ < value_.size() ? std::max(RuneWidth(value_[pos_]), 1) : 1;
  // With width 5 and the cursor after "abcdefgh", characters leave the left edge until four cells
  // precede the cursor, giving offset_ 4.
  int before = DisplayWidth(std::u32string_view(value_).substr(offset_, pos_ - offset_));
  while (offset_ < pos_ && before + cursor > width_) before -= RuneWidth(value_[offset_++]);
  // After a deletion, show earlier text again where there is room.
  int shown = DisplayWidth(std::u32string_view(value_).substr(offset_));
  // At the end of the value, the cursor's blank counts too. If a backspace turns "abcdefgh" at
  // offset_ 4 into "abcdefg", offset_ falls back to 3, and "defg" plus the cursor fill 5 cells.
  if (pos_ == value_.size()) ++shown;
  while (offset_ > 0 && shown + RuneWidth(value_[offset_ - 1]) <= width_) shown += RuneWidth(value_[--offset_]);
}

Cmd TextInput::Update(const Msg& msg) {
  // Every change reaches Insert, Erase or SetPosition, each of which scrolls, so no Scroll is
  // needed here.
  if (!focused_) return {};
  if (const auto* paste = msg.As<PasteMsg>()) {
    Insert(Insertable(paste->text, false));
    return {};
  }
  const auto* key = msg.As<KeyMsg>();
  if (!key) return {};
  if (!key->text.empty()) {
    Insert(Insertable(key->text, false));
    return {};
  }
  const std::string& k = key->name;
  const std::size_t end = value_.size();
  if (k == "backspace") {
    if (pos_ > 0) Erase(pos_ - 1, pos_);
  } else if (k == "delete" || k == "ctrl+d") {
    if (pos_ < end) Erase(pos_, pos_ + 1);
  } else if (k == "left" || k == "ctrl+b") {
    SetPosition(pos_ > 0 ? pos_ - 1 : 0);
  } else if (k == "right" || k == "ctrl+f") {
    // At the end, SetPosition clamps pos_ + 1 back.
    SetPosition(pos_ + 1);
  } else if (k == "home" || k == "ctrl+a") {
    SetPosition(0);
  } else if (k == "end" || k == "ctrl+e") {
    SetPosition(end);
  } else if (k == "alt+left" || k == "ctrl+left" || k == "alt+b") {
    SetPosition(WordStart(value_, pos_));
  } else if (k == "alt+right" || k == "ctrl+right" || k == "alt+f") {
    SetPosition(WordEnd(value_, pos_));
  } else if (k == "ctrl+w" || k == "alt+backspace") {
    Erase(WordStart(value_, pos_), pos_);
  } else if (k == "alt+d" || k == "alt+delete") {
    const std::size_t from = pos_;
    Erase(from, WordEnd(value_, from));
    pos_ = from;
  } else if (k == "ctrl+k") {
    Erase(pos_, end);
  } else if (k == "ctrl+u") {
    Erase(0, pos_);
  }
  return {};
}

Block TextInput::View() const {
  Line line(prompt, styles.prompt);
  const int limit = width_ > 0 ? width_ : 1 << 30;
  if (value_.empty() && !placeholder.empty()) {
    std::u32string ph = ToRunes(Sanitize(placeholder));
    std::size_t first = 0;
    // When focused, the placeholder's first character takes the cursor style, and the rest is cut
    // to the cells left after it.
    if (focused_ && !ph.empty()) {
      line.Append(FromRunes(ph.substr(0, 1)), Inherit(styles.cursor, styles.placeholder));
      first = 1;
    }
    Line rest(FromRunes(std::u32string_view(ph).substr(first)), styles.placeholder);
    line.Append(Truncate(rest, limit - (first ? RuneWidth(ph[0]) : 0)));
    Block b;
    b.Append(std::move(line));
    return b;
  }
  int used = 0;
  std::u32string before, after;
  for (std::size_t i = offset_; i < pos_; ++i) {
    before += value_[i];
    used += RuneWidth(value_[i]);
  }
  line.Append(FromRunes(before), styles.text);
  std::size_t i = pos_;
  // When unfocused, no cursor cell is drawn. When focused, the character at pos_, or a blank at
  // the end, is drawn in the cursor style and takes at least one cell.
  if (focused_) {
    const std::u32string under = pos_ < value_.size() ? std::u32string(1, value_[pos_]) : U" ";
    line.Append(FromRunes(under), Inherit(styles.cursor, styles.text));
    used += std::max(RuneWidth(under[0]), 1);
    if (pos_ < value_.size()) ++i;
  }
  // The text after the cursor stops at the first character that would pass the limit.
  for (; i < value_.size(); ++i) {
    const int w = RuneWidth(value_[i]);
    if (used + w > limit) break;
    after += value_[i];
    used += w;
  }
  line.Append(FromRunes(after), styles.text);
  Block b;
  b.Append(std::move(line));
  return b;
}

}  // namespace tavro::term
