// The message half of Update: results of tasks, the ends of the forms shown
// inside the screen, and window sizes. Keys are in app/update_keys.cc.
#include "app/model.h"

#include <algorithm>
#include <utility>

#include "app/detail.h"
#include "app/tables.h"
#include "base/fold.h"
#include "base/safe_text.h"
#include "i18n/i18n.h"

namespace tavro::app {

Model::Model(Context ctx_, std::shared_ptr<Service> s_, login::Opener open_)
    : ctx(std::move(ctx_)), s(std::move(s_)), open(std::move(open_)) {
  keys = NewKeys();
  mine = NewTable(ItemColumns(80));
  items = NewTable(ItemColumns(80));
  projects = NewTable(ProjectColumns(80));
  detail.SetSize(0, 0);
  comment.placeholder = i18n::T("tui.commentHint");
  search.prompt = "TQL › ";
  search.placeholder = "owner:@me category:todo \"login\"";
}

term::Cmd Model::Init() { return term::Batch({StartMine(), StartProjects()}); }

void Model::Push(Screen next) {
  back.push_back(screen);
  screen = next;
}

term::Cmd Model::Pop() {
  if (back.empty()) return {};
  const Screen from = screen;
  screen = back.back();
  back.pop_back();
  DropUnreachableForms();
  if (from != Screen::kItems || screen != Screen::kItems || listsBack.empty()) return {};
  KeptList list = std::move(listsBack.back());
  listsBack.pop_back();
  return ReturnToList(std::move(list));
}

// A comment's answer pops, and a creation's replaces, whatever screen is on
// top, which may be a picker or a form opened meanwhile. With its screen
// gone no key reaches it any more, and kept it would pass for one still
// open, which no other picker or form may open over.
void Model::DropUnreachableForms() {
  auto reachable = [this](Screen s) { return screen == s || std::ranges::find(back, s) != back.end(); };
  if (pick && !reachable(Screen::kPick)) pick.reset();
  if (form && !reachable(Screen::kForm)) form.reset();
}

bool Model::ItemReady() const { return !item.Code.empty() && EqualFold(item.Code, itemWant); }

Bindings Model::CurrentBindings() const {
  return ScreenBindings(keys, screen, board != nullptr, !itemsP.empty());
}

term::Cmd Model::StartMine() { return jobs.Start(Job::kMine, LoadMine(Env())); }
term::Cmd Model::StartProjects() { return jobs.Start(Job::kProjects, LoadProjects(Env())); }
term::Cmd Model::StartItems() { return jobs.Start(Job::kItems, LoadItems(Env(), itemsQ, itemsP)); }

// The rows behind the table go with the list they belong to: kept, they
// would stand under the new title, and keys would act on them, once its
// rows failed to come. A new list starts as a table.
term::Cmd Model::StartList(std::string title, std::string query, std::string project) {
  itemsFor = std::move(title);
  itemsDates.clear();
  itemsCycle.reset();
  itemsQ = std::move(query);
  itemsP = std::move(project);
  loading = true;
  board.reset();
  rowsItems.clear();
  items.SetRows({});
  return StartItems();
}

KeptList Model::TakeList() {
  return KeptList{.title = std::move(itemsFor),
                  .dates = std::move(itemsDates),
                  .cycle = std::exchange(itemsCycle, std::nullopt),
                  .query = std::move(itemsQ),
                  .project = std::move(itemsP),
                  .rows = std::move(rowsItems),
                  .board = std::move(board),
                  .cursor = items.Cursor(),
                  .loading = loading};
}

term::Cmd Model::ReturnToList(KeptList list) {
  itemsFor = std::move(list.title);
  itemsDates = std::move(list.dates);
  itemsCycle = std::move(list.cycle);
  itemsQ = std::move(list.query);
  itemsP = std::move(list.project);
  rowsItems = std::move(list.rows);
  items.SetRows(ItemRows(rowsItems));
  items.SetCursor(list.cursor);
  board = std::move(list.board);
  loading = list.loading;
  // Its own answer was dropped when the search took its place.
  if (!list.loading && !list.stale) return {};
  return StartItems();
}

term::Cmd Model::StartItem(std::string code) {
  itemWant = code;
  return jobs.Start(Job::kItem, LoadItem(Env(), std::move(code)));
}

void Model::Resize() {
  const int body = std::max(h - 5, 5);
  for (term::Table* t : {&mine, &items, &projects}) {
    t->SetColumns(t == &projects ? ProjectColumns(w) : ItemColumns(w));
    t->SetWidth(w);
    t->SetHeight(body - 1);
  }
  detail.SetSize(w, body);
  comment.SetWidth(w - 2);
  comment.SetHeight(std::max(body / 2, 3));
  search.SetWidth(w - 8);
  help.width = w;
}

void Model::ShowDetail() { detail.SetContent(DetailText(item, commentsText, w)); }

term::Cmd Model::Update(const term::Msg& msg) {
  if (auto* m = msg.As<term::ResizeMsg>()) return OnResize(*m);
  if (auto* m = msg.As<ErrMsg>()) return OnError(*m);
  if (auto* m = msg.As<term::TaskFailedMsg>()) {
    err = m->error;
    loading = false;
    return {};
  }
  if (auto* m = msg.As<MineMsg>()) {
    term::Cmd next = jobs.Done(Job::kMine);
    rowsMine = m->rows;
    mineKnown = true;
    mine.SetRows(ItemRows(rowsMine));
    return next;
  }
  if (auto* m = msg.As<ProjectsMsg>()) {
    term::Cmd next = jobs.Done(Job::kProjects);
    projList = m->projects;
    projects.SetRows(ProjectRows(projList));
    return next;
  }
  if (auto* m = msg.As<ItemsMsg>()) return OnItems(*m);
  if (auto* m = msg.As<StatesMsg>()) {
    term::Cmd next = jobs.Done(Job::kStates);
    if (m->project != itemsP) return next;  // asked for a list since left
    states = m->states;
    board = NewBoard(states, rowsItems, nullptr);
    return next;
  }
  if (auto* m = msg.As<ItemMsg>()) return OnItem(*m);
  if (auto* m = msg.As<CycleMsg>()) return OnCycle(*m);
  if (auto* m = msg.As<CommentedMsg>()) return OnCommented(*m);
  if (auto* m = msg.As<PatchedMsg>()) return OnPatched(*m);
  if (auto* m = msg.As<CreatedMsg>()) return OnCreated(*m);
  if (auto* m = msg.As<FormReadyMsg>()) return OnFormReady(*m);
  if (auto* m = msg.As<OpenedMsg>()) {
    // No browser came up: the address, for the user to open elsewhere.
    if (!m->unopened.empty()) status = SafeLine(m->unopened);
    return jobs.Done(Job::kBrowser);
  }
  if (msg.Is<FormDoneMsg>()) return OnFormEnd(true);
  if (msg.Is<FormAbortMsg>()) return OnFormEnd(false);
  if (auto* m = msg.As<PickReadyMsg>()) return OnPickReady(*m);
  if (msg.Is<PickDoneMsg>()) return OnPickEnd(true);
  if (msg.Is<PickAbortMsg>()) return OnPickEnd(false);
  if (auto* key = msg.As<term::KeyMsg>()) return OnKey(*key, msg);
  return ToScreen(msg);
}

term::Cmd Model::OnResize(const term::ResizeMsg& m) {
  w = m.width;
  h = m.height;
  Resize();
  if (form) {
    if (w > 0) form->Form->SetWidth(w);
    if (h - 3 > 0) form->Form->SetHeight(h - 3);
  }
  if (pick) {
    if (w > 0) pick->form.SetWidth(w);
    pick->form.SetHeight(PickHeight(h));
  }
  ShowDetail();
  return {};
}

term::Cmd Model::OnError(const ErrMsg& m) {
  term::Cmd next = jobs.Done(m.job);
  const bool stale = (m.job == Job::kItems && (m.query != itemsQ || m.project != itemsP)) ||
                     ((m.job == Job::kStates || m.job == Job::kCycle) && m.project != itemsP) ||
                     (m.job == Job::kItem && !EqualFold(m.code, itemWant));
  if (stale) return next;
  if (m.job == Job::kComment) commentSent.reset();
  if (m.job == Job::kMine) mineKnown = false;
  if (m.job == Job::kCreate && m.draft) draft = m.draft;
  err = m.err;
  loading = false;
  return next;
}

term::Cmd Model::OnItems(const ItemsMsg& m) {
  term::Cmd next = jobs.Done(Job::kItems);
  if (m.query != itemsQ || m.project != itemsP) return next;  // for a list since left
  rowsItems = m.rows;
  loading = false;
  if (itemsCycle) {
    itemsCycle->Count(rowsItems);
    itemsFor = itemsCycle->Title(itemsP);
  }
  items.SetRows(ItemRows(rowsItems));
  items.GotoTop();
  if (board) board = NewBoard(states, rowsItems, board.get());
  return next;
}

term::Cmd Model::OnItem(const ItemMsg& m) {
  term::Cmd next = jobs.Done(Job::kItem);
  if (!EqualFold(m.code, itemWant)) return next;  // an item since left
  item = m.item;
  loading = false;
  err.reset();
  commentsText = CommentsText(m.comments, w);
  ShowDetail();
  detail.GotoTop();
  return next;
}

term::Cmd Model::OnCycle(const CycleMsg& m) {
  term::Cmd next = jobs.Done(Job::kCycle);
  if (m.project != itemsP) return next;  // asked for a list since left
  if (!m.cycle) {
    status = i18n::T("tui.noCycle", itemsP);
    return next;
  }
  const api::Cycle& c = *m.cycle;
  itemsCycle.emplace(c.Name, c.Done, c.Items);
  itemsFor = itemsCycle->Title(itemsP);
  itemsDates.clear();
  if (c.Start && c.End) itemsDates = "  " + FormatDate(*c.Start) + " – " + FormatDate(*c.End);
  itemsQ = "cycle:\"cycle " + std::to_string(c.Number) + "\"";
  loading = true;
  return term::Batch({StartItems(), std::move(next)});
}

term::Cmd Model::OnCommented(const CommentedMsg& m) {
  term::Cmd next = jobs.Done(Job::kComment);
  // The item commented on, which another item may have replaced on the
  // detail screen while the comment was on its way.
  status = i18n::T("comment.done", m.code);
  // What was typed while the comment was on its way stays in the composer.
  const std::string now = comment.Value();
  if (commentSent && now.starts_with(*commentSent))
    comment.SetValue(TrimSpace(std::string_view(now).substr(commentSent->size())));
  else if (!commentSent)
    comment.Reset();
  commentSent.reset();
  term::Cmd popped = Pop();
  const std::string code = itemWant.empty() ? item.Code : itemWant;
  return term::Batch(
      {code.empty() ? term::Cmd() : StartItem(code), std::move(popped), std::move(next)});
}

term::Cmd Model::OnPatched(const PatchedMsg& m) {
  term::Cmd next = jobs.Done(Job::kSave);
  status = i18n::T("tui.saved", m.item.Code);
  err.reset();
  for (KeptList& list : listsBack) list.stale = true;
  if (screen == Screen::kItems) return term::Batch({StartItems(), StartMine(), std::move(next)});
  // The item shown is reloaded when it is the one changed; a change saved
  // for another item does not take the detail screen away from this one.
  term::Cmd reload;
  if (itemWant.empty() || EqualFold(itemWant, m.item.Code)) reload = StartItem(m.item.Code);
  // The list or board that the detail was opened from shows the change by
  // the time it is back, as My work does.
  term::Cmd list;
  if (std::ranges::find(back, Screen::kItems) != back.end()) list = StartItems();
  return term::Batch({std::move(reload), std::move(list), StartMine(), std::move(next)});
}

term::Cmd Model::OnCreated(const CreatedMsg& m) {
  term::Cmd next = jobs.Done(Job::kCreate);
  status = i18n::T("new.done", m.item.Code, m.item.Title);
  back = {Screen::kTables};
  listsBack.clear();
  screen = Screen::kItem;
  DropUnreachableForms();
  return term::Batch({StartItem(m.item.Code), StartMine(), std::move(next)});
}

term::Cmd Model::OnFormEnd(bool submitted) {
  if (!form) return {};
  const bool confirmed = submitted && form->Confirmed;
  form.reset();
  term::Cmd popped = Pop();
  if (!confirmed) {
    status = i18n::T("new.cancelled");
    return popped;
  }
  return term::Batch({std::move(popped), jobs.Start(Job::kCreate, CreateItem(Env(), *newItem))});
}

term::Cmd Model::OnPickReady(const PickReadyMsg& m) {
  term::Cmd next = jobs.Done(Job::kPick);
  // One picker or form at a time: a second one opened over it would leave
  // a screen without its form on the back stack, from which no key leads out.
  if (pick || form) return next;
  OpenedPick opened = OpenPick(m, w, h);
  pick = std::move(opened.pick);
  Push(Screen::kPick);
  return term::Batch({std::move(opened.init), std::move(next)});
}

term::Cmd Model::OnPickEnd(bool chosen) {
  if (!pick) return {};
  std::shared_ptr<Pick> done = std::move(pick);
  pick.reset();
  term::Cmd popped = Pop();
  if (!chosen) return popped;
  term::Cmd save = jobs.Start(Job::kSave, SavePick(Env(), done->kind, done->value, done->code));
  return term::Batch({std::move(popped), std::move(save)});
}

term::Cmd Model::ToScreen(const term::Msg& msg) {
  switch (screen) {
    case Screen::kComment:
      return comment.Update(msg);
    case Screen::kSearch:
      return search.Update(msg);
    case Screen::kForm:
      return form ? form->Form->Update(msg) : term::Cmd();
    case Screen::kPick:
      return pick ? pick->form.Update(msg) : term::Cmd();
    default:
      return {};
  }
}

}  // namespace tavro::app
