// The full-screen program's model: seven screens with a stack of screens to
// go back to, the data the background tasks delivered, and the widgets.
//
// Update is a pure function of the model and one message: the service and
// the browser are reached only by the tasks of the commands it returns,
// which get what they need by value, so the loop never waits for the
// network. (The new-item form is built on the loop, from the projects and
// members that a task fetched first.) So every screen is tested by feeding
// messages and reading fields, without a terminal.
//
// Results name what they were asked for. An answer for a list, an item, a
// board or a cycle that is no longer the one wanted (the user moved on
// before it came) is dropped, error included, instead of replacing what the
// screen shows now; and the detail screen's keys that act on the item wait
// until the item asked for is the one held.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/gen/records.h"
#include "app/board.h"
#include "app/cycle_progress.h"
#include "app/jobs.h"
#include "app/keys.h"
#include "app/listed_item.h"
#include "app/messages.h"
#include "app/pick.h"
#include "app/service.h"
#include "app/tasks.h"
#include "base/context.h"
#include "base/error.h"
#include "form/item_form.h"
#include "login/login.h"
#include "term/help.h"
#include "term/program.h"
#include "term/table.h"
#include "term/text_area.h"
#include "term/text_input.h"
#include "term/viewport.h"
#include "work/new_item.h"

namespace tavro::app {

// One list of the items screen, kept while a search started from it is
// shown in its place: back returns to it as it was.
struct KeptList {
  std::string title;
  std::string dates;
  std::optional<CycleProgress> cycle;
  std::string query;
  std::string project;
  std::vector<ListedItem> rows;
  std::shared_ptr<Board> board;
  int cursor = 0;
  bool loading = false;  // its rows had not come yet
  bool stale = false;    // an item was changed since it was kept
};

class Model final : public term::Model {
 public:
  // The model at start: the Tables screen on My work, nothing loaded.
  Model(Context ctx, std::shared_ptr<Service> s, login::Opener open);

  // My work and the projects, loaded together.
  term::Cmd Init() override;
  term::Cmd Update(const term::Msg& msg) override;
  term::Block View() const override;

  // The help line's bindings on the screen shown.
  Bindings CurrentBindings() const;
  // Back to the screen on top of the stack; nothing when it is empty. From
  // a search's results to the list it was started from, that list again,
  // with its load when it has no rows or an item was changed since.
  term::Cmd Pop();
  // Whether the item detail's keys may act: the item held is the one the
  // detail screen asked for last.
  bool ItemReady() const;

  Context ctx;
  std::shared_ptr<Service> s;
  login::Opener open;
  int w = 0;  // 0 until the first window size
  int h = 0;
  Screen screen = Screen::kTables;
  std::vector<Screen> back;
  int tab = 0;  // 0 My work, 1 Projects
  term::Table mine;
  term::Table projects;
  term::Table items;
  std::string itemsFor;    // the items screen's title
  std::string itemsDates;  // shown faint after a cycle's title: "  start – end"
  std::optional<CycleProgress> itemsCycle;  // the cycle shown, whose title counts its items
  std::string itemsQ;      // its query
  std::string itemsP;      // its project; empty for a search
  std::vector<ListedItem> rowsMine;
  // My work's last load answered, with rows or none: only then may the
  // screen say that nothing is the user's. Not before the first answer, nor
  // after a load that failed.
  bool mineKnown = false;
  std::vector<ListedItem> rowsItems;
  // The lists that the searches shown over them were started from, the
  // last one under the search shown.
  std::vector<KeptList> listsBack;
  std::vector<api::Project> projList;
  api::Item item;
  std::string itemWant;      // the code the detail screen last asked for
  term::Block commentsText;  // the item's comments as rendered when it came
  term::Viewport detail;
  term::TextArea comment;
  std::optional<std::string> commentSent;  // the composer's text while it is being sent
  term::TextInput search;
  std::shared_ptr<form::Item> form;
  std::shared_ptr<Pick> pick;
  std::shared_ptr<Board> board;
  std::vector<api::State> states;
  std::shared_ptr<work::NewItem> newItem;
  std::optional<work::NewItem> draft;  // the answers of the last creation that failed
  KeyMap keys;
  term::Help help;
  std::string status;
  std::optional<Error> err;
  bool loading = false;
  Jobs jobs;

 private:
  TaskEnv Env() const { return TaskEnv{s, ctx}; }
  void Push(Screen next);
  // Drops the picker and the form whose screens are neither shown nor on
  // the back stack.
  void DropUnreachableForms();
  void Resize();
  void ShowDetail();

  // Starting the loads; each records what it is for.
  term::Cmd StartMine();
  term::Cmd StartProjects();
  term::Cmd StartItems();
  // The items screen as a table of a new list (a project's open items, a
  // search), loading it; no row of the list before is kept.
  term::Cmd StartList(std::string title, std::string query, std::string project);
  // The list shown, handed over to be kept while a search takes its place;
  // StartList then sets up the search's own.
  KeptList TakeList();
  term::Cmd ReturnToList(KeptList list);
  term::Cmd StartItem(std::string code);
  // The new-item form over a new NewItem preset to `project`, or over the
  // answers of the last creation that failed.
  term::Cmd StartForm(const std::string& project);
  term::Cmd OnFormReady(const FormReadyMsg& m);

  term::Cmd OnResize(const term::ResizeMsg& m);
  term::Cmd OnError(const ErrMsg& m);
  term::Cmd OnItems(const ItemsMsg& m);
  term::Cmd OnItem(const ItemMsg& m);
  term::Cmd OnCycle(const CycleMsg& m);
  term::Cmd OnCommented(const CommentedMsg& m);
  term::Cmd OnPatched(const PatchedMsg& m);
  term::Cmd OnCreated(const CreatedMsg& m);
  term::Cmd OnFormEnd(bool submitted);
  term::Cmd OnPickReady(const PickReadyMsg& m);
  term::Cmd OnPickEnd(bool chosen);
  // Messages that none of the program's types match, by screen.
  term::Cmd ToScreen(const term::Msg& msg);

  // Keys (app/update_keys.cc).
  term::Cmd OnKey(const term::KeyMsg& key, const term::Msg& msg);
  term::Cmd MainKey(const term::KeyMsg& key, const term::Msg& msg);
  term::Cmd TablesKey(const term::KeyMsg& key, const term::Msg& msg);
  term::Cmd ItemsKey(const term::KeyMsg& key, const term::Msg& msg);
  term::Cmd BoardKey(const term::KeyMsg& key);
  term::Cmd ItemKey(const term::KeyMsg& key, const term::Msg& msg);
  term::Cmd ComposerKey(const term::KeyMsg& key, const term::Msg& msg);
  term::Cmd SearchKey(const term::KeyMsg& key, const term::Msg& msg);
};

}  // namespace tavro::app
