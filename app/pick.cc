/*
 * Builds the detail screen's picker: a one-field select form titled for the kind and the item's
 * code. It is preset to the current value and ends with PickDoneMsg or PickAbortMsg. Both heights
 * are the window's less three, with floors: a 9-row window gives max(6, 8) = 8 for the picker and
 * max(6, 10) = 10 for the form.
 */
#include "app/pick.h"

#include <algorithm>

#include "i18n/i18n.h"
#include "term/choice_field.h"

namespace tavro::app {

namespace {

// kState breaks out to the same key that any other value gets, so every path returns a key.
std::string_view TitleKey(PickKind kind) {
  switch (kind) {
    case PickKind::kOwner:
      return "tui.pickOwner";
    case PickKind::kPriority:
      return "tui.pickPriority";
    case PickKind::kState:
      break;
  }
  return "tui.pickState";
}

}  // namespace

int PickHeight(int h) { return std::max(h - 3, 8); }
int FormHeight(int h) { return std::max(h - 3, 10); }

OpenedPick OpenPick(const PickReadyMsg& ready, int width, int height) {
  auto pick = std::make_shared<Pick>();
  pick->kind = ready.kind;
  pick->code = ready.code;
  // Set before the field is bound to it, so the select opens on the item's current option.
  pick->value = ready.current;
  term::Group& group = pick->form.AddGroup();
  group.Add<term::SelectField>(&pick->value)
      .Title(i18n::T(TitleKey(ready.kind), ready.code))
      .Options(ready.options);
  pick->form.OnSubmit(term::Cmd([] { return PickDoneMsg{}; }));
  pick->form.OnAbort(term::Cmd([] { return PickAbortMsg{}; }));
  if (width > 0) pick->form.SetWidth(width);
  pick->form.SetHeight(PickHeight(height));
  pick->form.ShowHelp(true);
  // The form's first command is returned rather than run, for the caller to pass on to the loop.
  term::Cmd init = pick->form.Init();
  return {std::move(pick), std::move(init)};
}

}  // namespace tavro::app
