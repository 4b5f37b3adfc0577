// The key half of Update, by screen.
#include <utility>

#include "app/model.h"
#include "base/fold.h"
#include "i18n/i18n.h"

namespace tavro::app {

term::Cmd Model::OnKey(const term::KeyMsg& key, const term::Msg& msg) {
  switch (screen) {
    case Screen::kTables:
    case Screen::kItems:
    case Screen::kItem:
      return MainKey(key, msg);
    case Screen::kComment:
      return ComposerKey(key, msg);
    case Screen::kSearch:
      return SearchKey(key, msg);
    case Screen::kForm:
    case Screen::kPick:
      break;
  }
  // No key of the program applies inside a form, not even quit.
  return ToScreen(msg);
}

term::Cmd Model::MainKey(const term::KeyMsg& key, const term::Msg& msg) {
  status.clear();
  if (keys.Quit.Matches(key)) return term::Cmd::Quit();
  if (keys.Help.Matches(key)) {
    help.show_all = !help.show_all;
    return {};
  }
  if (keys.Back.Matches(key)) {
    err.reset();
    return Pop();
  }
  if (keys.New.Matches(key))
    return jobs.Start(Job::kForm, PrepareForm(Env(), screen == Screen::kItems ? itemsP : ""));
  if (keys.Search.Matches(key) && screen != Screen::kItem) {
    Push(Screen::kSearch);
    search.Reset();
    search.Focus();
    return {};
  }
  if (screen == Screen::kTables) return TablesKey(key, msg);
  if (screen == Screen::kItems) return ItemsKey(key, msg);
  return ItemKey(key, msg);
}

term::Cmd Model::TablesKey(const term::KeyMsg& key, const term::Msg& msg) {
  if (keys.Tab.Matches(key)) {
    tab = 1 - tab;
    return {};
  }
  if (keys.Refresh.Matches(key)) return term::Batch({StartMine(), StartProjects()});
  if (keys.Open.Matches(key)) {
    if (tab == 1) {
      const int i = projects.Cursor();
      if (i < 0 || i >= static_cast<int>(projList.size())) return {};
      const api::Project& p = projList[i];
      Push(Screen::kItems);
      return StartList(p.Code + " · " + p.Name, std::string(kOpenQuery), p.Code);
    }
    const int i = mine.Cursor();
    if (i < 0 || i >= static_cast<int>(rowsMine.size())) return {};
    Push(Screen::kItem);
    loading = true;
    return StartItem(rowsMine[i].Code);
  }
  return (tab == 1 ? projects : mine).Update(msg);
}

term::Cmd Model::ItemsKey(const term::KeyMsg& key, const term::Msg& msg) {
  const bool project = !itemsP.empty();
  if (keys.Refresh.Matches(key)) return StartItems();
  if (project && keys.Board.Matches(key)) {
    if (board) {
      board.reset();
      return {};
    }
    return jobs.Start(Job::kStates, LoadStates(Env(), itemsP));
  }
  if (project && keys.Cycle.Matches(key)) return jobs.Start(Job::kCycle, LoadCycle(Env(), itemsP));
  // While "Loading…" stands in for the list, the rows and cards under the
  // cursor are the ones of the list before, which are not shown.
  if (loading && (keys.Open.Matches(key) || keys.MoveLeft.Matches(key) ||
                  keys.MoveRight.Matches(key)))
    return {};
  if (board) {
    for (const term::Binding* b : {&keys.Open, &keys.MoveLeft, &keys.MoveRight, &keys.Left,
                                   &keys.Right, &keys.Up, &keys.Down})
      if (b->Matches(key)) return BoardKey(key);
  } else if (keys.Open.Matches(key)) {
    const int i = items.Cursor();
    if (i < 0 || i >= static_cast<int>(rowsItems.size())) return {};
    Push(Screen::kItem);
    loading = true;
    return StartItem(rowsItems[i].Code);
  }
  return items.Update(msg);
}

term::Cmd Model::BoardKey(const term::KeyMsg& key) {
  if (keys.Open.Matches(key)) {
    const ListedItem* card = board->Card();
    if (!card) return {};
    Push(Screen::kItem);
    loading = true;
    return StartItem(card->Code);
  }
  const bool left = keys.MoveLeft.Matches(key);
  if (left || keys.MoveRight.Matches(key)) {
    const ListedItem* card = board->Card();
    if (!card) return {};
    // One change at a time: a held move key repeats faster than the service
    // answers, and the board shows where the cards were before the change
    // on its way. A move refused meanwhile says so, so that the user knows
    // which moves were made; the card moves again once the last is saved.
    // The card may stand at the board's edge only as drawn, its last move
    // not yet shown: that move is refused aloud too.
    if (jobs.Running(Job::kSave)) {
      status = i18n::T("tui.moveWait", card->Code);
      return {};
    }
    auto move = MoveCard(*board, left ? -1 : 1);
    if (!move) return {};  // the board's edge
    return jobs.Start(Job::kSave, MoveToState(Env(), move->code, move->state_id));
  }
  if (keys.Left.Matches(key)) board->MoveCursor(-1, 0);
  if (keys.Right.Matches(key)) board->MoveCursor(1, 0);
  if (keys.Up.Matches(key)) board->MoveCursor(0, -1);
  if (keys.Down.Matches(key)) board->MoveCursor(0, 1);
  return {};
}

term::Cmd Model::ItemKey(const term::KeyMsg& key, const term::Msg& msg) {
  if (keys.Refresh.Matches(key)) {
    const std::string code = itemWant.empty() ? item.Code : itemWant;
    return code.empty() ? term::Cmd() : StartItem(code);
  }
  const bool acts = keys.Comment.Matches(key) || keys.Browser.Matches(key) ||
                    keys.State.Matches(key) || keys.Owner.Matches(key) ||
                    keys.Priority.Matches(key);
  if (!acts) return detail.Update(msg);
  // While another item is on its way, these keys would act on the one
  // still shown; they wait for the item asked for.
  if (!ItemReady()) return {};
  if (keys.Comment.Matches(key)) {
    Push(Screen::kComment);
    comment.Focus();
    return {};
  }
  if (keys.Browser.Matches(key))
    return jobs.Start(Job::kBrowser, OpenItemPage(Env(), item.Code, open));
  const PickKind kind = keys.State.Matches(key)   ? PickKind::kState
                        : keys.Owner.Matches(key) ? PickKind::kOwner
                                                  : PickKind::kPriority;
  return jobs.Start(Job::kPick, LoadPick(Env(), kind, item));
}

term::Cmd Model::ComposerKey(const term::KeyMsg& key, const term::Msg& msg) {
  if (keys.Back.Matches(key)) return Pop();
  if (keys.Send.Matches(key)) {
    // Sent once: a second press while it is on its way does nothing.
    if (commentSent) return {};
    std::string text(TrimSpace(comment.Value()));
    if (text.empty()) return {};
    commentSent = comment.Value();
    return jobs.Start(Job::kComment, PostComment(Env(), item.Code, std::move(text)));
  }
  return comment.Update(msg);
}

term::Cmd Model::SearchKey(const term::KeyMsg& key, const term::Msg& msg) {
  if (keys.Back.Matches(key)) {
    search.Blur();
    return Pop();
  }
  if (keys.Open.Matches(key)) {
    std::string q(TrimSpace(search.Value()));
    search.Blur();
    // Started from a list, the search takes its place, and back returns to it.
    if (!back.empty() && back.back() == Screen::kItems) listsBack.push_back(TakeList());
    screen = Screen::kItems;  // in place of the search: back leads where it was opened
    err.reset();
    std::string title = i18n::T("tui.searchFor", q);
    return StartList(std::move(title), std::move(q), "");
  }
  return search.Update(msg);
}

term::Cmd Model::OnFormReady(const FormReadyMsg& m) {
  term::Cmd next = jobs.Done(Job::kForm);
  // One form or picker at a time, as for the pickers.
  if (form || pick) return next;
  return term::Batch({StartForm(m.project), std::move(next)});
}

term::Cmd Model::StartForm(const std::string& project) {
  // After a failed creation the form starts on the answers given then.
  newItem = std::make_shared<work::NewItem>(draft ? *draft : work::NewItem{.Project = project});
  // The projects and members are at hand (FormReadyMsg): no request here.
  auto made = s->NewForm(ctx, *newItem);
  if (!made) {
    err = made.error();
    return {};
  }
  draft.reset();
  form = std::shared_ptr<form::Item>(std::move(*made));
  term::Form& f = *form->Form;
  f.OnSubmit(term::Cmd([] { return FormDoneMsg{}; }));
  f.OnAbort(term::Cmd([] { return FormAbortMsg{}; }));
  if (w > 0) f.SetWidth(w);
  f.SetHeight(FormHeight(h));
  f.ShowHelp(true);
  Push(Screen::kForm);
  return f.Init();
}

}  // namespace tavro::app
