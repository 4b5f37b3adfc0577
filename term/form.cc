/*
 * Lays out groups of fields and moves the focus through them. Group::View draws each field behind
 * a two-cell bar that marks the focused one, adds the help line, and scrolls to the focused field
 * when a height is set. Form holds the indices of the current group and field and changes them
 * only through Move, which blurs the old field and focuses the new one. After any key or paste
 * that reaches a field, every field syncs. Next checks the answers before moving on and submits
 * after the last group that has fields; End blurs and returns the stored command.
 */
#include "term/form.h"

#include <algorithm>

#include "term/layout.h"

namespace tavro::term {

namespace {

const char kBar[] = "┃ ";
const Style kBarStyle{.fg = 212};
// The cells kBar takes, which are subtracted from the group width to get the field width.
constexpr int kBarWidth = 2;

}  // namespace

// --- groups -----------------------------------------------------------------

int Group::FieldWidth() const { return width_ > 0 ? std::max(width_ - kBarWidth, 1) : 0; }

// A negative width is stored as 0, so the fields get width 0 and keep their own size.
void Group::SetWidth(int width) {
  width_ = width > 0 ? width : 0;
  for (auto& f : fields_) f->SetWidth(FieldWidth());
}

Block Group::View(std::size_t focused, const std::vector<Binding>& nav) const {
  Block body;
  int from = 0;
  int to = 0;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (i) body.Append(Line());
    const bool here = i == focused;
    // from and to bracket the body rows of the focused field: rows from through to - 1.
    if (here) from = body.Height();
    for (const Line& l : fields_[i]->View().lines) {
      Line line(here ? kBar : "  ", kBarStyle);
      line.Append(l);
      body.Append(std::move(line));
    }
    if (here) to = body.Height();
  }

  Block help;
  if (show_help_) {
    Help h;
    h.width = width_;
    std::vector<Binding> keys;
    if (focused < fields_.size()) keys = fields_[focused]->Keys();
    keys.insert(keys.end(), nav.begin(), nav.end());
    help = h.ShortView(keys);
  }
  // The extra row is the blank line that View puts above the help.
  const int help_rows = help.Height() > 0 ? help.Height() + 1 : 0;

  if (height_ > 0) {
    // At least one row is shown even when the help fills the height.
    const int room = std::max(height_ - help_rows, 1);
    if (body.Height() > room) {
      // Scroll just far enough to show the focused field whole, or its top
      // when it is taller than the room.
      int offset = std::max(to - room, 0);
      // With room 8 and the field on rows 10..13 (from 10, to 14), offset = min(max(14 - 8, 0),
      // 10) = 6 and rows 6..13 show. A field on rows 2..14 (to 15) gets min(7, 2) = 2, which shows
      // its top.
      offset = std::min(offset, from);
      Block shown;
      for (int i = offset; i < std::min(offset + room, body.Height()); ++i)
        shown.Append(body.lines[static_cast<std::size_t>(i)]);
      body = std::move(shown);
    }
  }
  if (help_rows > 0) {
    body.Append(Line());
    body.Append(help);
  }
  // A size that is not set is replaced by the content's own size, so Place only fixes the
  // dimensions that were asked for.
  if (width_ > 0 || height_ > 0)
    body = Place(body, width_ > 0 ? width_ : body.Width(), height_ > 0 ? height_ : body.Height());
  return body;
}

// --- the form -----------------------------------------------------------------

Group& Form::AddGroup() {
  // Groups live behind unique_ptr, so the reference returned here stays valid when later groups
  // make the vector grow.
  groups_.push_back(std::make_unique<Group>());
  return *groups_.back();
}

void Form::SetWidth(int width) {
  for (auto& g : groups_) g->SetWidth(width);
}

void Form::SetHeight(int height) {
  for (auto& g : groups_) g->SetHeight(height);
}

void Form::ShowHelp(bool on) {
  for (auto& g : groups_) g->ShowHelp(on);
}

Field* Form::Focused() const {
  // This is null when every group is empty, because Init then puts group_ past the last group.
  if (group_ >= groups_.size() || field_ >= groups_[group_]->Size()) return nullptr;
  return &groups_[group_]->At(field_);
}

void Form::Move(std::size_t group, std::size_t field) {
  // The old field is blurred through the current indices, so the indices must change only after
  // this.
  if (Field* f = Focused()) f->Blur();
  group_ = group;
  field_ = field;
  if (Field* f = Focused()) f->Focus();
}

Cmd Form::Init() {
  state_ = FormState::kRunning;
  std::size_t first = 0;
  while (first < groups_.size() && groups_[first]->Size() == 0) ++first;
  // When no group has fields, first equals the group count and nothing gets the focus.
  Move(first, 0);
  return SyncAll();
}

Cmd Form::SyncAll() {
  std::vector<Cmd> cmds;
  for (auto& g : groups_)
    for (std::size_t i = 0; i < g->Size(); ++i) cmds.push_back(g->At(i).Sync());
  return Batch(std::move(cmds));
}

Cmd Form::Update(const Msg& msg) {
  if (state_ != FormState::kRunning) return {};
  // The answer goes to the first field that takes it, whatever has the focus. Then every field
  // syncs, because answers may have changed.
  if (const auto* loaded = msg.As<OptionsLoadedMsg>()) {
    for (auto& g : groups_)
      for (std::size_t i = 0; i < g->Size(); ++i)
        if (g->At(i).Take(*loaded)) return SyncAll();
    return {};
  }
  Field* f = Focused();
  if (const auto* key = msg.As<KeyMsg>()) {
    if (key->name == "ctrl+c") return End(FormState::kAborted);
    // A held key skips the esc abort and navigation and goes straight to the field. Ctrl+c still
    // aborts.
    const bool held = f && f->Holds(*key);
    if (!held && key->name == "esc") return End(FormState::kAborted);
    // With no focused field, only enter (submit), esc and ctrl+c do anything.
    if (!f) return key->name == "enter" ? End(FormState::kSubmitted) : Cmd();
    if (!held) {
      switch (f->Navigation(*key)) {
        case Nav::kNext: return Next();
        case Nav::kPrev: return Prev();
        case Nav::kNone: break;
      }
    }
  } else if (!msg.Is<PasteMsg>() || !f) {
    return {};
  }
  Cmd cmd = f->Update(msg);
  // Every field syncs after each handled message, so fields computed from this answer see it at
  // once.
  return Batch({std::move(cmd), SyncAll()});
}

Cmd Form::Next() {
  // A failed check keeps the focus where it is, and the field shows its complaint.
  if (Field* f = Focused(); f && !f->Check()) return {};
  const Group& g = *groups_[group_];
  if (field_ + 1 < g.Size()) {
    Move(group_, field_ + 1);
    return {};
  }
  // At the end of a group every field is checked again, and the focus goes to the first one that
  // fails.
  for (std::size_t i = 0; i < g.Size(); ++i) {
    if (!g.At(i).Check()) {
      Move(group_, i);
      return {};
    }
  }
  // Empty groups are skipped. When no later group has fields, the form submits.
  for (std::size_t n = group_ + 1; n < groups_.size(); ++n) {
    if (groups_[n]->Size() > 0) {
      Move(n, 0);
      return {};
    }
  }
  return End(FormState::kSubmitted);
}

Cmd Form::Prev() {
  if (field_ > 0) {
    Move(group_, field_ - 1);
    return {};
  }
  // n-- > 0 counts down from group_ - 1 to 0 without wrapping the unsigned index. On the first
  // field of the first non-empty group, Prev does nothing.
  for (std::size_t n = group_; n-- > 0;) {
    if (groups_[n]->Size() > 0) {
      Move(n, groups_[n]->Size() - 1);
      break;
    }
  }
  return {};
}

Cmd Form::End(FormState state) {
  // After this, Update ignores every message because the state is no longer kRunning.
  if (Field* f = Focused()) f->Blur();
  state_ = state;
  return state == FormState::kSubmitted ? on_submit_ : on_abort_;
}

std::vector<Binding> Form::NavKeys() const {
  const Field* f = Focused();
  if (!f) return {};
  // A field that holds esc (an open filter line) holds every key but
  // ctrl+c: its own help says what esc does there, and nothing moves on.
  if (f->Holds(KeyMsg{"esc", ""})) return {{{"ctrl+c"}, "ctrl+c", "quit"}};
  // last is true when no later group has fields and the focus is on the last field of its group,
  // so the binding reads "submit".
  bool last = true;
  for (std::size_t n = group_ + 1; n < groups_.size() && last; ++n) last = groups_[n]->Size() == 0;
  last = last && field_ + 1 == groups_[group_]->Size();
  // A TextField returns kNone for enter, so its binding shows "tab" instead.
  const bool enter_moves = f->Navigation(KeyMsg{"enter", ""}) == Nav::kNext;
  // first turns the "back" binding off, and ShortView leaves out bindings that are turned off.
  bool first = field_ == 0;
  for (std::size_t n = 0; n < group_ && first; ++n) first = groups_[n]->Size() == 0;
  return {
      {{"tab", "enter"}, enter_moves ? "enter" : "tab", last ? "submit" : "next"},
      {{"shift+tab"}, "shift+tab", "back", !first},
      {{"esc", "ctrl+c"}, "esc", "quit"},
  };
}

Block Form::View() const {
  // group_ is past the end only when no group has fields.
  if (group_ >= groups_.size()) return {};
  return groups_[group_]->View(field_, NavKeys());
}

}  // namespace tavro::term
