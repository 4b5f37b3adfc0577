// The screen model's Update, screen by screen: a model is brought to a
// screen by the messages a user and the service would send, one more
// message goes in, and the screen, the back stack, the status or error
// line, the loading mark and exactly the service calls of the tasks started
// are compared.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/model.h"
#include "app/tables.h"
#include "i18n/i18n.h"
#include "tests/support/app_records.h"
#include "tests/support/fake_app_service.h"

namespace tavro::app {
namespace {

using testing::FakeAppService;
using testing::Key;
using testing::Proj;
using testing::QueryRow;
using testing::Row;
using testing::St;
using S = Screen;
using Calls = std::vector<std::string>;

// The fake writes a Query call as query|project|limit. My work has no project, and a project's
// open items name it, here ABC.
const std::string kMine = "Query(owner:@me -category:done,canceled||200)";
const std::string kOpenABC = "Query(-category:done,canceled|ABC|200)";

// One fake and one model per test. Table-driven cases call SetUp again by hand, so nothing from
// one case reaches the next.
class AppUpdate : public ::testing::Test {
 public:
  void SetUp() override {
    i18n::Use("en");
    // Two projects, two items in My work and three open items in ABC.
    fake->projects = {Proj(1, "ABC", "Alpha"), Proj(2, "DEF", "Delta")};
    fake->queries["owner:@me -category:done,canceled"].Items = {QueryRow("ABC-1", 10),
                                                                QueryRow("ABC-2", 11)};
    fake->queries["-category:done,canceled"].Items = {QueryRow("ABC-1", 10), QueryRow("ABC-2", 11),
                                                      QueryRow("ABC-3", 10)};
    // The orders 2, 1, 3, 4 put doing first on a board. State 12 is of category done, so with no
    // row in it, it gets no column.
    fake->states = {St(10, "todo", 2), St(11, "doing", 1), St(12, "done", 3, "done"),
                    St(13, "review", 4)};
    // The opener records every address it is given and succeeds. Tests that need it to fail build
    // another model.
    model = std::make_unique<Model>(Context::Background(), fake, [this](const std::string& url) {
      opened.push_back(url);
      return Status{};
    });
  }

  // Applies `msg` and hands the messages of the tasks it started back to
  // the model, until nothing more is started; the calls are forgotten.
  void Deliver(const term::Msg& msg) { Settle(model->Update(msg)); }
  // Deliver and Settle call each other, so the whole chain of tasks a message sets off runs depth
  // first before returning.
  void Settle(const term::Cmd& cmd) {
    for (const term::Msg& m : Answers(cmd)) Deliver(m);
  }
  // The messages of the tasks of `cmd`, run now; their calls are forgotten.
  std::vector<term::Msg> Answers(const term::Cmd& cmd) {
    // The tasks run at once against the fake. Taking the calls afterwards empties its log, so the
    // next look sees only newer calls.
    std::vector<term::Msg> got = fake->Run(cmd);
    fake->TakeCalls();
    return got;
  }
  // The calls made since the last look, those of the tasks of `cmd` (run
  // now) last; the tasks' messages are kept in `results`.
  Calls CallsOf(const term::Cmd& cmd) {
    // The messages are kept rather than delivered, so a test can act between a task's start and
    // its answer.
    results = fake->Run(cmd);
    return fake->TakeCalls();
  }

  // The program as it starts in an 80x24 window, its first loads answered.
  void Started() {
    // Init's loads are answered before the first size, so both tables hold rows when a test
    // begins.
    Settle(model->Init());
    Deliver(term::ResizeMsg{80, 24});
    fake->TakeCalls();
  }
  // tab goes to Projects, and enter opens its first row, ABC, with its items delivered.
  void OnProject() {
    Started();
    Deliver(Key("tab"));
    Deliver(Key("enter"));
    fake->TakeCalls();
  }
  // b on ABC's items fetches the project and its states and builds the board.
  void OnBoard() {
    OnProject();
    Deliver(Key("b"));
    fake->TakeCalls();
  }
  // enter on My work's first row opens ABC-1, with the item and its comments delivered.
  void OnItem() {
    Started();
    Deliver(Key("enter"));
    fake->TakeCalls();
  }
  void OnSearch(const std::string& q) {
    Started();
    Search(q);
    fake->TakeCalls();
  }
  // The search `q` typed from where the program is, and sent.
  void Search(const std::string& q) {
    // Each character is its own key press, as if typed, and enter submits.
    Deliver(Key("/"));
    for (char c : q) Deliver(Key(std::string(1, c)));
    Deliver(Key("enter"));
  }

  // An empty text when no error stands, so a case can compare with "" to mean none.
  std::string Err() const { return model->err ? model->err->Text() : ""; }

  std::shared_ptr<FakeAppService> fake = std::make_shared<FakeAppService>();
  std::unique_ptr<Model> model;
  std::vector<std::string> opened;
  std::vector<term::Msg> results;
};

// What one step leads to.
struct Want {
  // The screen shown after the message.
  S screen;
  // The screens esc goes back through, the one it returns to first being last.
  std::vector<S> back;
  std::string status;
  std::string err;
  // The loading mark right after Update, before any task of the command has run.
  bool loading = false;
  // The service calls of the tasks the message started, in the order they were made.
  Calls calls;
};

struct Case {
  std::string name;
  std::function<void(AppUpdate&)> setup;
  term::Msg msg;
  Want want;
};

// Fields are read before the command runs, and its answers are never delivered. So status and
// loading are the model's own reaction, and the calls are exactly those the message started.
#define EXPECT_STEP(c)                            \
  do {                                            \
    SCOPED_TRACE((c).name);                       \
    SetUp();                                      \
    (c).setup(*this);                             \
    const term::Cmd cmd = model->Update((c).msg); \
    EXPECT_EQ(model->screen, (c).want.screen);    \
    EXPECT_EQ(model->back, (c).want.back);        \
    EXPECT_EQ(model->status, (c).want.status);    \
    EXPECT_EQ(Err(), (c).want.err);               \
    EXPECT_EQ(model->loading, (c).want.loading);  \
    EXPECT_EQ(CallsOf(cmd), (c).want.calls);      \
  } while (0)

// --- Tables -----------------------------------------------------------------

TEST_F(AppUpdate, TablesScreenKeys) {
  auto started = [](AppUpdate& t) { t.Started(); };
  auto projects_tab = [](AppUpdate& t) {
    t.Started();
    t.Deliver(Key("tab"));
  };
  // Sets both a status and an error, so a case can tell which of the two a key clears.
  auto with_status = [](AppUpdate& t) {
    t.Started();
    t.model->status = "old";
    t.model->err = Error("boom");
  };
  // Any key clears the status, but only esc with nothing to go back to also clears the error. n
  // opens nothing at first: it fetches projects and members, and the form waits for their answer.
  const Case cases[] = {
      {"enter on My work opens the item",
       started,
       Key("enter"),
       {S::kItem, {S::kTables}, "", "", true, {"Item(ABC-1)", "Comments(ABC-1)"}}},
      {"enter on Projects opens its items",
       projects_tab,
       Key("enter"),
       {S::kItems, {S::kTables}, "", "", true, {kOpenABC}}},
      {"refresh loads both lists",
       started,
       Key("r"),
       {S::kTables, {}, "", "", false, {kMine, "Projects"}}},
      {"search opens the input", started, Key("/"), {S::kSearch, {S::kTables}, "", "", false, {}}},
      {"esc on an empty stack clears the error only",
       with_status,
       Key("esc"),
       {S::kTables, {}, "", "", false, {}}},
      {"an unbound key still clears the status",
       with_status,
       Key("x"),
       {S::kTables, {}, "", "boom", false, {}}},
      {"new first fetches what the form offers",
       started,
       Key("n"),
       {S::kTables, {}, "", "", false, {"Projects", "Members"}}},
      {"tab switches the tab", started, Key("shift+tab"), {S::kTables, {}, "", "", false, {}}},
  };
  for (const Case& c : cases) EXPECT_STEP(c);
}

// Each pass has a new model from SetUp, so show_all is false before ? on every screen.
TEST_F(AppUpdate, QuitAndHelpOnTheMainScreens) {
  for (auto setup : {&AppUpdate::Started, &AppUpdate::OnProject, &AppUpdate::OnItem}) {
    SetUp();
    (this->*setup)();
    EXPECT_TRUE(model->Update(Key("q")).Quits());
    EXPECT_TRUE(model->Update(Key("ctrl+c")).Quits());
    EXPECT_FALSE(model->help.show_all);
    model->Update(Key("?"));
    EXPECT_TRUE(model->help.show_all) << "the switch keeps its position across screens";
  }
}

// tab goes to the Projects tab, 1, and shift+tab back to My work, 0.
TEST_F(AppUpdate, TabSwitchesBetweenMyWorkAndProjects) {
  Started();
  model->Update(Key("tab"));
  EXPECT_EQ(model->tab, 1);
  model->Update(Key("shift+tab"));
  EXPECT_EQ(model->tab, 0);
}

// With both lists empty, enter starts nothing, and neither does tab, which only switches to the
// empty Projects tab.
TEST_F(AppUpdate, EnterOnAnEmptyTableDoesNothing) {
  fake->queries.clear();
  fake->projects.clear();
  Started();
  for (const char* key : {"enter", "tab", "enter"})
    EXPECT_TRUE(model->Update(Key(key)).Empty()) << key;
  EXPECT_EQ(model->screen, S::kTables);
  EXPECT_TRUE(model->back.empty());
}

// Back on the tables, ABC is opened again, and the fields are read before any answer has come.
TEST_F(AppUpdate, OpeningAProjectSetsItsTitleQueryAndEmptiesTheList) {
  OnProject();
  Deliver(Key("esc"));
  model->Update(Key("enter"));
  EXPECT_EQ(model->itemsFor, "ABC · Alpha");
  EXPECT_EQ(model->itemsQ, "-category:done,canceled");
  EXPECT_EQ(model->itemsP, "ABC");
  EXPECT_TRUE(model->items.Rows().empty());
  EXPECT_EQ(model->board, nullptr);
}

// The items table is emptied when another project opens, and so are the
// rows behind it: until the new project's rows come, or when they fail,
// enter and the board have no row of the project before to act on.
TEST_F(AppUpdate, AnotherProjectsItemsStartWithNoRowOfTheLast) {
  // down puts the cursor on DEF in Projects, so enter opens DEF, not ABC.
  OnProject();
  Deliver(Key("esc"));
  Deliver(Key("down"));
  ASSERT_EQ(CallsOf(model->Update(Key("enter"))), Calls{"Query(-category:done,canceled|DEF|200)"});
  EXPECT_TRUE(model->rowsItems.empty());
  EXPECT_TRUE(model->Update(Key("enter")).Empty()) << "while DEF's rows are on their way";
  // The error names the items job and DEF, the load in flight, so it is taken and ends the mark.
  model->Update(ErrMsg{.err = Error("500 boom"), .job = Job::kItems,
                       .query = std::string(kOpenQuery), .project = "DEF"});
  EXPECT_FALSE(model->loading);
  EXPECT_TRUE(model->Update(Key("enter")).Empty()) << "after they failed";
  EXPECT_EQ(model->screen, S::kItems);
  // The board key still builds a board, but each column is empty since no row is kept.
  Deliver(Key("b"));
  ASSERT_NE(model->board, nullptr);
  for (const auto& column : model->board->cols) EXPECT_TRUE(column.empty());
}

// A search starts as a project's list does, with no row of the list shown
// before: not while its rows are on their way, and not when the service
// refused it, when enter then has nothing to open. Its load is answered by
// the error alone.
TEST_F(AppUpdate, ASearchStartsWithNoRowOfTheListBefore) {
  struct Case {
    std::string name;
    std::function<void(AppUpdate&)> before;  // brings the list shown before
  };
  const Case cases[] = {
      {"a project's items", [](AppUpdate& t) { t.OnProject(); }},
      {"the board", [](AppUpdate& t) { t.OnBoard(); }},
      {"the cycle",
       [](AppUpdate& t) {
         // The cycle needs a number for the fake to answer it, and its items come from the query
         // cycle:"cycle 7".
         t.fake->cycle = api::Cycle{};
         t.fake->cycle->Number = 7;
         t.fake->queries["cycle:\"cycle 7\""].Items = {QueryRow("ABC-7", 10)};
         t.OnProject();
         t.Deliver(Key("y"));
       }},
      {"another search",
       [](AppUpdate& t) {
         t.fake->queries["login"].Items = {QueryRow("ABC-1", 10)};
         t.OnSearch("login");
       }},
  };
  // From each list the test returns to the tables and searches "bad". Rows, table and board must
  // be gone as soon as enter is pressed, not only when the answer comes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.before(*this);
    // Rows must be there first, or the empty checks below would prove nothing.
    ASSERT_FALSE(model->rowsItems.empty());
    Deliver(Key("esc"));
    Deliver(Key("/"));
    for (const char* k : {"b", "a", "d"}) Deliver(Key(k));
    EXPECT_EQ(CallsOf(model->Update(Key("enter"))), Calls{"Query(bad||200)"});
    EXPECT_TRUE(model->loading);
    EXPECT_TRUE(model->rowsItems.empty());
    EXPECT_TRUE(model->items.Rows().empty());
    EXPECT_EQ(model->board, nullptr);
    // The error names the query "bad" and no project, matching the search in flight.
    model->Update(ErrMsg{.err = Error("TQL 4:9 E_FIELD"), .job = Job::kItems, .query = "bad"});
    EXPECT_FALSE(model->loading);
    EXPECT_EQ(Err(), "TQL 4:9 E_FIELD");
    EXPECT_TRUE(model->rowsItems.empty());
    EXPECT_TRUE(model->items.Rows().empty());
    EXPECT_TRUE(model->Update(Key("enter")).Empty()) << "nothing to open";
    EXPECT_EQ(model->screen, S::kItems);
  }
}

// The form is built only when FormReadyMsg is delivered. NewForm is given ABC from a project's
// list and nothing elsewhere. The screen the form opened over goes onto back.
TEST_F(AppUpdate, TheNewItemFormOpensWhenWhatItOffersIsAtHand) {
  struct Case {
    const char* name;
    std::function<void(AppUpdate&)> setup;
    std::string preset;
    std::vector<S> back;
  };
  const Case cases[] = {
      {"My work", [](AppUpdate& t) { t.Started(); }, "", {S::kTables}},
      {"a project's items", [](AppUpdate& t) { t.OnProject(); }, "ABC", {S::kTables, S::kItems}},
      {"search results", [](AppUpdate& t) { t.OnSearch("x"); }, "", {S::kTables, S::kItems}},
      {"an item", [](AppUpdate& t) { t.OnItem(); }, "", {S::kTables, S::kItem}},
  };
  // Each case gets a fresh model, so the screen before n is the one the case set up.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.setup(*this);
    const S before = model->screen;
    EXPECT_EQ(CallsOf(model->Update(Key("n"))), (Calls{"Projects", "Members"}));
    EXPECT_EQ(model->screen, before) << "nothing opens before the answer";
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].Is<FormReadyMsg>());
    EXPECT_EQ(CallsOf(model->Update(results[0])), Calls{"NewForm(" + c.preset + ")"});
    EXPECT_EQ(model->screen, S::kForm);
    EXPECT_EQ(model->back, c.back);
  }
}

// Either the form build or the members fetch failing leaves the tables, no form, and the failure's
// text as the error.
TEST_F(AppUpdate, AFormThatCannotBeBuiltLeavesTheScreenAndShowsWhy) {
  for (const char* failing : {"NewForm", "Members"}) {
    SCOPED_TRACE(failing);
    SetUp();
    Started();
    // A failure keyed by a call name makes that call of the fake fail with this text.
    fake->failures[failing] = "no project you can see";
    Deliver(Key("n"));
    EXPECT_EQ(model->screen, S::kTables);
    EXPECT_EQ(model->form, nullptr);
    EXPECT_EQ(Err(), "no project you can see");
  }
}

// --- Items ------------------------------------------------------------------

TEST_F(AppUpdate, ItemsScreenKeys) {
  auto project = [](AppUpdate& t) { t.OnProject(); };
  auto board = [](AppUpdate& t) { t.OnBoard(); };
  auto search = [](AppUpdate& t) { t.OnSearch("bug"); };
  const std::vector<S> tables{S::kTables};
  // b fetches the project and then its states by the project's id, 1. On the board, b drops it
  // without a call. y fetches the project and its current cycle. On search results, neither b nor
  // y fetches anything.
  const Case cases[] = {
      {"board key loads the states",
       project,
       Key("b"),
       {S::kItems, tables, "", "", false, {"Project(ABC)", "States(1)"}}},
      {"board key on the board drops it", board, Key("b"), {S::kItems, tables, "", "", false, {}}},
      {"cycle key loads the cycle",
       project,
       Key("y"),
       {S::kItems, tables, "", "", false, {"Project(ABC)", "CurrentCycle(1)"}}},
      {"refresh reloads without the loading mark",
       project,
       Key("r"),
       {S::kItems, tables, "", "", false, {kOpenABC}}},
      {"enter opens the row",
       project,
       Key("enter"),
       {S::kItem, {S::kTables, S::kItems}, "", "", true, {"Item(ABC-1)", "Comments(ABC-1)"}}},
      {"tab does nothing", project, Key("tab"), {S::kItems, tables, "", "", false, {}}},
      {"esc goes back", project, Key("esc"), {S::kTables, {}, "", "", false, {}}},
      {"b on search results is the table's",
       search,
       Key("b"),
       {S::kItems, tables, "", "", false, {}}},
      {"y on search results does nothing",
       search,
       Key("y"),
       {S::kItems, tables, "", "", false, {}}},
      {"search from the items",
       project,
       Key("/"),
       {S::kSearch, {S::kTables, S::kItems}, "", "", false, {}}},
  };
  for (const Case& c : cases) EXPECT_STEP(c);
}

// While "Loading…" stands in for the list (a search submitted, a cycle
// found), the rows and cards under the cursor are the ones of the list
// before, which the user no longer sees: enter and the moves wait.
TEST_F(AppUpdate, RowsHiddenWhileLoadingAreNotActedOn) {
  // The refresh gives the search one row, ABC-7. A new search then stands in for it while its rows
  // are on their way.
  OnSearch("bug");
  fake->queries["bug"].Items = {QueryRow("ABC-7", 10)};
  Deliver(Key("r"));
  ASSERT_EQ(model->rowsItems.size(), 1u);
  Deliver(Key("/"));
  Deliver(Key("x"));
  model->Update(Key("enter"));
  ASSERT_TRUE(model->loading);
  EXPECT_TRUE(model->Update(Key("enter")).Empty()) << "ABC-7 is not shown";
  EXPECT_EQ(model->screen, S::kItems);

  // On the board, a cycle's arrival starts loading its items while the old board and its card
  // stay. enter, L and H start nothing until the cycle's rows come.
  SetUp();
  OnBoard();
  api::Cycle c;
  c.Number = 7;
  model->Update(CycleMsg{c, "ABC"});
  ASSERT_TRUE(model->loading);
  ASSERT_NE(model->board->Card(), nullptr);
  for (const char* key : {"enter", "L", "H"}) EXPECT_TRUE(model->Update(Key(key)).Empty()) << key;
  // The rows name the cycle's query and ABC, the load in flight, so they are taken and end the
  // mark.
  model->Update(ItemsMsg{{Row("ABC-7", 11)}, "cycle:\"cycle 7\"", "ABC"});
  EXPECT_FALSE(model->loading);
  EXPECT_EQ(CallsOf(model->Update(Key("enter"))), (Calls{"Item(ABC-7)", "Comments(ABC-7)"}));
}

// Only three of the four states get columns, since done has no row. doing comes first, having
// order 1.
TEST_F(AppUpdate, TheBoardKeyTogglesBetweenListAndBoard) {
  OnProject();
  Deliver(Key("b"));
  ASSERT_NE(model->board, nullptr);
  ASSERT_EQ(model->board->states.size(), 3u) << "the empty done state has no column";
  EXPECT_EQ(model->board->states[0].Name, "doing");
  Deliver(Key("b"));
  EXPECT_EQ(model->board, nullptr);
}

TEST_F(AppUpdate, BoardKeys) {
  OnBoard();
  Board& b = *model->board;  // doing [ABC-2], todo [ABC-1, ABC-3], review []
  EXPECT_EQ(b.Card()->Code, "ABC-2");
  // At column 0, left stays put, and H sends no patch since there is no column on the left.
  Deliver(Key("left"));
  EXPECT_EQ(b.col, 0) << "the first column stays";
  EXPECT_EQ(CallsOf(model->Update(Key("H"))), Calls{}) << "no column on the left";
  Deliver(Key("l"));
  EXPECT_EQ(b.Card()->Code, "ABC-1");
  Deliver(Key("up"));
  EXPECT_EQ(b.row, 0);
  Deliver(Key("right"));
  EXPECT_EQ(b.Card(), nullptr) << "an empty column";
  EXPECT_TRUE(model->Update(Key("enter")).Empty());
  EXPECT_TRUE(model->Update(Key("L")).Empty());
  Deliver(Key("h"));
  EXPECT_EQ(CallsOf(model->Update(Key("shift+right"))), Calls{R"(Patch(ABC-1|{"stateId":13}))"});
  EXPECT_EQ(model->screen, S::kItems);
  EXPECT_EQ(CallsOf(model->Update(Key("enter"))), (Calls{"Item(ABC-1)", "Comments(ABC-1)"}));
  EXPECT_EQ(model->screen, S::kItem);
  EXPECT_TRUE(model->loading);
}

// The first L starts one patch, and 20 more send nothing while it is out. Its answer reloads ABC's
// items and My work and reports the save.
TEST_F(AppUpdate, AHeldMoveKeySendsOneMoveUntilTheServiceAnswers) {
  OnBoard();
  const term::Cmd first = model->Update(Key("L"));
  EXPECT_EQ(first.Tasks().size(), 1u);
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(model->Update(Key("L")).Empty());
  std::vector<term::Msg> answer = Answers(first);
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(CallsOf(model->Update(answer[0])), (Calls{kOpenABC, kMine}));
  EXPECT_EQ(model->status, "ABC-2 saved");
}

// A move key pressed while the last change is on its way moves nothing,
// and the status line says so: the user can tell which moves were made.
// So at the board's edge too, where the card is drawn until its last move
// is shown: from the first column, L then H would move it back. Without a
// card the key does nothing.
TEST_F(AppUpdate, AMoveWhileAChangeIsOnItsWayIsRefusedWithAWord) {
  OnBoard();  // doing [ABC-2], todo [ABC-1, ABC-3], review []
  // ABC-2 in doing is moved right. Its patch is kept out by not being answered, so every key below
  // finds a change on its way.
  const term::Cmd first = model->Update(Key("L"));
  ASSERT_EQ(first.Tasks().size(), 1u);
  const std::string refused = " not moved: the last change is still being saved";
  struct Case {
    const char* key;
    std::string status;
  };
  // Moves of a card are refused with its code while a patch is out, even H at the left edge. Plain
  // moves of the cursor clear the status. In the empty review column, L and H have no card and say
  // nothing.
  for (const Case& c : {Case{"H", "ABC-2" + refused}, Case{"L", "ABC-2" + refused},
                        Case{"shift+right", "ABC-2" + refused}, Case{"right", ""},
                        Case{"H", "ABC-1" + refused}, Case{"left", ""},
                        Case{"shift+left", "ABC-2" + refused}, Case{"right", ""}, Case{"right", ""},
                        Case{"L", ""}, Case{"H", ""}, Case{"left", ""}, Case{"left", ""}}) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(CallsOf(model->Update(Key(c.key))), Calls{});
    EXPECT_EQ(model->status, c.status);
  }
  Settle(first);
  EXPECT_EQ(model->status, "ABC-2 saved");
  EXPECT_EQ(CallsOf(model->Update(Key("L"))), Calls{R"(Patch(ABC-2|{"stateId":10}))"})
      << "once it is saved the card moves again";
}

// right puts the cursor on column 1, and after the refresh rebuilds the board it is still on
// column 1.
TEST_F(AppUpdate, NewRowsRebuildTheBoardKeepingTheCursorColumn) {
  OnBoard();
  Deliver(Key("right"));
  Deliver(Key("r"));
  ASSERT_NE(model->board, nullptr);
  EXPECT_EQ(model->board->col, 1);
}

// The board as the service answers after each move: a card moved once
// is under the cursor in its new column, so that a second press moves it
// again instead of the card that took its place.
TEST_F(AppUpdate, TheCursorFollowsAMovedCard) {
  OnBoard();  // doing [ABC-2], todo [ABC-1, ABC-3], review []
  Deliver(Key("l"));
  ASSERT_EQ(model->board->Card()->Code, "ABC-1");
  const term::Cmd move = model->Update(Key("L"));
  // The reload that follows the patch answers with ABC-1 in review, state 13, as if the service
  // had saved it.
  fake->queries["-category:done,canceled"].Items = {QueryRow("ABC-2", 11), QueryRow("ABC-1", 13),
                                                    QueryRow("ABC-3", 10)};
  Settle(move);
  ASSERT_NE(model->board->Card(), nullptr);
  EXPECT_EQ(model->board->Card()->Code, "ABC-1");
  EXPECT_EQ(model->board->states[model->board->col].Name, "review");
  EXPECT_EQ(CallsOf(model->Update(Key("H"))), Calls{R"(Patch(ABC-1|{"stateId":10}))"});
}

// A change made in the detail reloads the list or board it was opened
// from, beside the item and My work; from My work there is no list.
TEST_F(AppUpdate, AChangeInTheDetailReloadsTheListUnderIt) {
  // A change to the shown item reloads it, then the list under it with that list's own query, then
  // My work.
  struct Case {
    std::string name;
    std::function<void(AppUpdate&)> open;  // brings the detail of ABC-1
    Calls calls;
  };
  const Case cases[] = {
      {"from a project's list",
       [](AppUpdate& t) {
         t.OnProject();
         t.Deliver(Key("enter"));
       },
       {"Item(ABC-1)", "Comments(ABC-1)", kOpenABC, kMine}},
      {"from the board",
       [](AppUpdate& t) {
         t.OnBoard();
         t.Deliver(Key("l"));
         t.Deliver(Key("enter"));
       },
       {"Item(ABC-1)", "Comments(ABC-1)", kOpenABC, kMine}},
      {"from a search",
       [](AppUpdate& t) {
         t.fake->queries["login"].Items = {QueryRow("ABC-1", 10)};
         t.OnSearch("login");
         t.Deliver(Key("enter"));
       },
       {"Item(ABC-1)", "Comments(ABC-1)", "Query(login||200)", kMine}},
      {"from My work", [](AppUpdate& t) { t.OnItem(); }, {"Item(ABC-1)", "Comments(ABC-1)", kMine}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.open(*this);
    fake->TakeCalls();
    ASSERT_EQ(model->screen, S::kItem);
    ASSERT_EQ(model->item.Code, "ABC-1");
    api::Item patched;
    patched.Code = "ABC-1";
    // Only the item code of the patch is set, which is enough to match the detail shown.
    EXPECT_EQ(CallsOf(model->Update(PatchedMsg{patched})), c.calls);
  }
}

// --- Item detail ------------------------------------------------------------

TEST_F(AppUpdate, ItemScreenKeys) {
  auto item = [](AppUpdate& t) { t.OnItem(); };
  const std::vector<S> tables{S::kTables};
  // c opens the composer over the detail. s and a fetch the states and the members before a picker
  // can open. p needs no call, and / has no binding here.
  const Case cases[] = {
      {"comment opens the composer",
       item,
       Key("c"),
       {S::kComment, {S::kTables, S::kItem}, "", "", false, {}}},
      {"state loads the states", item, Key("s"), {S::kItem, tables, "", "", false, {"States(0)"}}},
      {"owner loads the members", item, Key("a"), {S::kItem, tables, "", "", false, {"Members"}}},
      {"priority needs no call", item, Key("p"), {S::kItem, tables, "", "", false, {}}},
      {"refresh reloads the item",
       item,
       Key("r"),
       {S::kItem, tables, "", "", false, {"Item(ABC-1)", "Comments(ABC-1)"}}},
      {"slash does nothing here", item, Key("/"), {S::kItem, tables, "", "", false, {}}},
      {"esc goes back", item, Key("esc"), {S::kTables, {}, "", "", false, {}}},
  };
  for (const Case& c : cases) EXPECT_STEP(c);
}

// o only starts a task. The address fetch and the opener run inside it, so Update itself calls
// neither.
TEST_F(AppUpdate, TheBrowserKeyOpensTheItemsPageInTheBackground) {
  OnItem();
  const term::Cmd open = model->Update(Key("o"));
  EXPECT_EQ(fake->TakeCalls(), Calls{}) << "the loop does not wait for the address";
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(CallsOf(open), Calls{"ItemURL(ABC-1)"});
  EXPECT_EQ(opened, std::vector<std::string>{"https://app.example/w/acme/items/ABC-1"});
  // The answer of an opened browser starts nothing more.
  EXPECT_TRUE(model->Update(results.at(0)).Empty());
  fake->failures["ItemURL"] = "unreachable";
  Deliver(Key("o"));
  EXPECT_EQ(opened.size(), 1u) << "a failed address opens nothing";
  EXPECT_EQ(Err(), "") << "and shows nothing";
  EXPECT_EQ(model->screen, S::kItem);
}

// An opener that opened no browser (no display) leaves the address on the
// status line, as one neutral line, for the user to open elsewhere.
TEST_F(AppUpdate, TheBrowserKeyShowsTheAddressWhenNoBrowserCameUp) {
  // This opener always fails, as when no browser came up.
  model = std::make_unique<Model>(Context::Background(), fake, [](const std::string&) -> Status {
    return Fail("xdg-open opened no browser: exit status 3");
  });
  OnItem();
  Deliver(Key("o"));
  EXPECT_EQ(model->status, "https://app.example/w/acme/items/ABC-1");
  EXPECT_EQ(Err(), "");
  EXPECT_EQ(model->screen, S::kItem);
  EXPECT_FALSE(model->jobs.Running(Job::kBrowser));
  Deliver(Key("down"));
  EXPECT_EQ(model->status, "") << "the next key clears it";
  // The line break becomes a blank, and the escape byte becomes U+FFFD, so the address stays one
  // line of plain text.
  Deliver(OpenedMsg{.unopened = "https://app.example/w/a\nb\x1b[2J"});
  EXPECT_EQ(model->status, "https://app.example/w/a b\uFFFD[2J");
}

// While ABC-2 loads, the detail still holds ABC-1. Keys that act on the item start nothing and
// leave the screen as it is, and only ABC-2's answers make them work again.
TEST_F(AppUpdate, ItemKeysWaitWhileAnotherItemLoads) {
  OnItem();
  Deliver(Key("esc"));
  Deliver(Key("down"));
  const term::Cmd load = model->Update(Key("enter"));  // ABC-2, not answered yet
  EXPECT_EQ(model->item.Code, "ABC-1");
  for (const char* key : {"c", "s", "a", "p", "o"}) {
    EXPECT_TRUE(model->Update(Key(key)).Empty()) << key;
    EXPECT_EQ(model->screen, S::kItem) << key;
  }
  EXPECT_EQ(fake->TakeCalls(), Calls{}) << "not even the browser's address";
  for (const term::Msg& m : Answers(load)) model->Update(m);
  EXPECT_EQ(model->item.Code, "ABC-2");
  EXPECT_EQ(CallsOf(model->Update(Key("a"))), Calls{"Members"});
}

// A CreatedMsg puts the code and title in the status and loads ABC-9 and My work. The detail holds
// ABC-1 until ABC-9 is delivered.
TEST_F(AppUpdate, AfterACreationTheKeysActOnTheNewItem) {
  OnItem();
  const term::Cmd after = model->Update(CreatedMsg{[] {
    api::Item i;
    i.Code = "ABC-9";
    i.Title = "New one";
    return i;
  }()});
  EXPECT_EQ(model->status, "Created ABC-9 New one");
  EXPECT_EQ(model->screen, S::kItem);
  EXPECT_EQ(model->back, std::vector<S>{S::kTables});
  EXPECT_FALSE(model->loading) << "a creation leaves the mark as it was";
  EXPECT_TRUE(model->Update(Key("c")).Empty());
  EXPECT_EQ(model->screen, S::kItem) << "ABC-1 is still shown; the composer waits for ABC-9";
  EXPECT_EQ(CallsOf(after), (Calls{"Item(ABC-9)", "Comments(ABC-9)", kMine}));
  for (const term::Msg& m : results) model->Update(m);
  model->Update(Key("c"));
  EXPECT_EQ(model->screen, S::kComment);
  EXPECT_EQ(model->Update(Key("esc")).Empty(), true);
  EXPECT_EQ(model->screen, S::kItem);
  model->Update(Key("esc"));
  // The detail was shown over the tables alone, so the composer's esc and then one more reach the
  // tables.
  EXPECT_EQ(model->screen, S::kTables) << "back leads straight to the tables";
}

// --- Comment composer -------------------------------------------------------

TEST_F(AppUpdate, ComposingAndSendingAComment) {
  // In the composer q, ? and blanks are text. ctrl+s sends once, and a second one while it is out
  // sends nothing.
  OnItem();
  Deliver(Key("c"));
  for (const char* k : {"q", "?", " ", "h", "i"}) Deliver(Key(k));
  EXPECT_FALSE(model->Update(Key("ctrl+c")).Quits()) << "ctrl+c is the text area's";
  EXPECT_EQ(model->screen, S::kComment);
  EXPECT_EQ(model->comment.Value(), "q? hi");
  const term::Cmd send = model->Update(Key("ctrl+s"));
  EXPECT_TRUE(model->Update(Key("ctrl+s")).Empty()) << "sent once";
  Deliver(Key("!"));
  EXPECT_EQ(CallsOf(send), Calls{"Comment(ABC-1|q? hi)"});
  ASSERT_EQ(results.size(), 1u);
  // The comment's answer leaves the composer, reloads the item and its comments and reports the
  // comment.
  EXPECT_EQ(CallsOf(model->Update(results[0])), (Calls{"Item(ABC-1)", "Comments(ABC-1)"}));
  EXPECT_EQ(model->screen, S::kItem);
  EXPECT_EQ(model->status, "Commented on ABC-1");
  EXPECT_EQ(model->comment.Value(), "!") << "what was typed meanwhile stays";
}

// An empty text or one of blanks only sends nothing. esc leaves the composer but keeps its text
// for the next c.
TEST_F(AppUpdate, ComposerKeys) {
  OnItem();
  Deliver(Key("c"));
  EXPECT_TRUE(model->Update(Key("ctrl+s")).Empty()) << "nothing to send";
  Deliver(Key(" "));
  EXPECT_TRUE(model->Update(Key("ctrl+s")).Empty()) << "blanks only";
  Deliver(Key("x"));
  model->Update(Key("esc"));
  EXPECT_EQ(model->screen, S::kItem);
  model->Update(Key("c"));
  EXPECT_EQ(model->comment.Value(), " x") << "the composer keeps its text";
}

// A failed send keeps the text, so the same ctrl+s sends it again once the service answers.
TEST_F(AppUpdate, AFailedCommentKeepsTheTextAndCanBeSentAgain) {
  OnItem();
  Deliver(Key("c"));
  Deliver(Key("x"));
  fake->failures["Comment"] = "403 forbidden";
  Deliver(Key("ctrl+s"));
  EXPECT_EQ(Err(), "403 forbidden");
  EXPECT_EQ(model->comment.Value(), "x");
  fake->failures.clear();
  EXPECT_EQ(CallsOf(model->Update(Key("ctrl+s"))), Calls{"Comment(ABC-1|x)"});
}

// The answer leaves a screen once more, even though esc already left the composer, so the detail
// goes too.
TEST_F(AppUpdate, ACommentAnsweredAfterLeavingTheComposerPopsOnceMore) {
  OnItem();
  Deliver(Key("c"));
  Deliver(Key("x"));
  const term::Cmd send = model->Update(Key("ctrl+s"));
  model->Update(Key("esc"));
  for (const term::Msg& m : Answers(send)) model->Update(m);
  EXPECT_EQ(model->screen, S::kTables);
}

// After two escs and opening ABC-2, the comment's answer for ABC-1 arrives.
TEST_F(AppUpdate, ACommentAnsweredWhileAnotherItemIsShownNamesTheItemCommentedOn) {
  OnItem();
  Deliver(Key("c"));
  Deliver(Key("x"));
  const term::Cmd send = model->Update(Key("ctrl+s"));
  Deliver(Key("esc"));
  Deliver(Key("esc"));
  Deliver(Key("down"));
  Deliver(Key("enter"));
  ASSERT_EQ(model->item.Code, "ABC-2");
  std::vector<term::Msg> answer = Answers(send);
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(CallsOf(model->Update(answer[0])), (Calls{"Item(ABC-2)", "Comments(ABC-2)"}))
      << "the item shown is reloaded, not taken away";
  EXPECT_EQ(model->status, "Commented on ABC-1");
}

// --- Search -----------------------------------------------------------------

TEST_F(AppUpdate, SearchKeys) {
  auto typed = [](AppUpdate& t) {
    t.Started();
    t.Deliver(Key("/"));
    for (const char* k : {" ", "q", "b", "?", " "}) t.Deliver(Key(k));
    t.model->err = Error("old");
  };
  auto empty = [](AppUpdate& t) {
    t.Started();
    t.Deliver(Key("/"));
  };
  // Blanks around the typed text are trimmed, so " qb? " searches qb?. enter replaces the input
  // with the results, so back holds only the tables. esc from the input leaves the error standing.
  const Case cases[] = {
      {"enter searches in place of the input",
       typed,
       Key("enter"),
       {S::kItems, {S::kTables}, "", "", true, {"Query(qb?||200)"}}},
      {"an empty search runs too",
       empty,
       Key("enter"),
       {S::kItems, {S::kTables}, "", "", true, {"Query(||200)"}}},
      {"esc goes back", typed, Key("esc"), {S::kTables, {}, "", "old", false, {}}},
  };
  for (const Case& c : cases) EXPECT_STEP(c);
  // An empty search is titled "Search: " with no project.
  SetUp();
  empty(*this);
  model->Update(Key("enter"));
  EXPECT_EQ(model->itemsFor, "Search: ");
  EXPECT_EQ(model->itemsP, "");
}

// A search started from a list takes its place; back returns to that list
// as it was, rows, cursor and board, without asking again, and then to the
// tables. When an item was changed meanwhile, the list is asked for again.
TEST_F(AppUpdate, BackFromASearchReturnsToTheListItWasStartedFrom) {
  fake->queries["owner:@me"].Items = {QueryRow("ABC-1", 10)};
  auto search = [](AppUpdate& t) {
    t.Search("owner:@me");
    ASSERT_EQ(t.model->itemsFor, "Search: owner:@me");
    ASSERT_EQ(t.model->back, std::vector<S>({S::kTables, S::kItems}));
  };
  for (bool on_board : {false, true}) {
    SCOPED_TRACE(on_board ? "board" : "list");
    SetUp();
    on_board ? OnBoard() : OnProject();
    Deliver(Key("down"));
    // The cursor before the search, to be matched once the list returns.
    const int cursor = model->items.Cursor();
    ASSERT_NO_FATAL_FAILURE(search(*this));
    EXPECT_EQ(CallsOf(model->Update(Key("esc"))), Calls{});
    EXPECT_EQ(model->screen, S::kItems);
    EXPECT_EQ(model->back, std::vector<S>{S::kTables});
    EXPECT_EQ(model->itemsFor, "ABC · Alpha");
    EXPECT_EQ(model->itemsP, "ABC");
    EXPECT_EQ(model->items.Rows().size(), 3u);
    EXPECT_EQ(model->items.Cursor(), cursor);
    EXPECT_EQ(model->board != nullptr, on_board);
    EXPECT_FALSE(model->loading);
    Deliver(Key("esc"));
    EXPECT_EQ(model->screen, S::kTables);
  }

  // After a search from ABC's list, a patch is saved from the detail of one of its results.
  // Leaving the search then asks for ABC's open items again.
  SetUp();
  OnProject();
  ASSERT_NO_FATAL_FAILURE(search(*this));
  Deliver(Key("enter"));
  api::Item patched;
  patched.Code = "ABC-1";
  Deliver(PatchedMsg{patched});
  Deliver(Key("esc"));
  EXPECT_EQ(CallsOf(model->Update(Key("esc"))), Calls{kOpenABC});
  EXPECT_EQ(model->itemsFor, "ABC · Alpha");
}

// After an earlier search, the input still opens empty and takes the keys.
TEST_F(AppUpdate, TheSearchInputStartsEmpty) {
  OnSearch("bug");
  Deliver(Key("/"));
  EXPECT_EQ(model->search.Value(), "");
  EXPECT_TRUE(model->search.Focused());
}

// --- Forms inside the screen ------------------------------------------------

TEST_F(AppUpdate, TheNewItemFormGetsEveryKeyAndEndsWithItsMessages) {
  // With the form open, q is typed and esc aborts, back to the items with a cancelled status.
  OnProject();
  Deliver(Key("n"));
  ASSERT_EQ(model->screen, S::kForm);
  EXPECT_FALSE(model->Update(Key("q")).Quits()) << "q is typed into the form";
  Deliver(Key("esc"));  // the form's abort key
  EXPECT_EQ(model->screen, S::kItems);
  EXPECT_EQ(model->form, nullptr);
  EXPECT_EQ(model->status, "cancelled");

  Deliver(Key("n"));
  for (const char* k : {"N", "e", "w"}) Deliver(Key(k));
  const term::Cmd submit = model->Update(Key("enter"));
  std::vector<term::Msg> done = Answers(submit);
  ASSERT_EQ(done.size(), 1u);
  // The form's done message creates the item in ABC with the typed title New.
  EXPECT_EQ(CallsOf(model->Update(done[0])), Calls{"Create(ABC|New)"});
  EXPECT_EQ(model->screen, S::kItems);
  EXPECT_EQ(model->form, nullptr);
}

// After the failed creation, even a form opened from the tables is built for ABC with the title
// New. After a successful creation, forms start empty again.
TEST_F(AppUpdate, AFailedCreationOffersItsAnswersInTheNextForm) {
  OnProject();
  fake->failures["Create"] = "422 invalid: no such label";
  Deliver(Key("n"));
  for (const char* k : {"N", "e", "w"}) Deliver(Key(k));
  Deliver(Key("enter"));
  EXPECT_EQ(Err(), "422 invalid: no such label");
  fake->failures.clear();
  Deliver(Key("esc"));  // to the tables, where a new form would start empty
  EXPECT_EQ(CallsOf(model->Update(Key("n"))), (Calls{"Projects", "Members"}));
  EXPECT_EQ(CallsOf(model->Update(results.at(0))), Calls{"NewForm(ABC)"})
      << "the project answered, not the screen's";
  ASSERT_NE(model->newItem, nullptr);
  EXPECT_EQ(model->newItem->Title, "New");
  Deliver(Key("!"));
  const term::Cmd submit = model->Update(Key("enter"));
  EXPECT_EQ(CallsOf(model->Update(Answers(submit).at(0))), Calls{"Create(ABC|New!)"});
  Deliver(Key("n"));
  EXPECT_EQ(model->newItem->Title, "") << "offered once: after it, forms start empty again";
}

// A done form that was not confirmed is handled as a cancel and starts nothing.
TEST_F(AppUpdate, AnUnconfirmedFormIsCancelled) {
  Started();
  Deliver(Key("n"));
  model->form->Confirmed = false;
  EXPECT_TRUE(model->Update(FormDoneMsg{}).Empty());
  EXPECT_EQ(model->status, "cancelled");
  EXPECT_EQ(model->screen, S::kTables);
}

// With no members, the owner picker offers nobody, whose value is -. Saving it sends ownerId null
// by a raw patch, and the patch's answer reloads the item, its comments and My work.
TEST_F(AppUpdate, PickersOpenOverTheDetailAndSaveTheChoice) {
  OnItem();
  fake->members = {};
  Deliver(Key("a"));
  ASSERT_EQ(model->screen, S::kPick);
  ASSERT_NE(model->pick, nullptr);
  EXPECT_EQ(model->pick->value, "-") << "no owner starts on nobody";
  EXPECT_FALSE(model->Update(Key("q")).Quits());
  const term::Cmd submit = model->Update(Key("enter"));
  std::vector<term::Msg> done = Answers(submit);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(CallsOf(model->Update(done[0])), Calls{R"(PatchRaw(ABC-1|{"ownerId":null}))"});
  EXPECT_EQ(model->screen, S::kItem);
  EXPECT_EQ(model->pick, nullptr);
  EXPECT_EQ(CallsOf(model->Update(results[0])), (Calls{"Item(ABC-1)", "Comments(ABC-1)", kMine}));
  EXPECT_EQ(model->status, "ABC-1 saved");
}

TEST_F(AppUpdate, PickerOptions) {
  OnItem();
  fake->members = {[] {
    api::Member m;
    m.UserId = 7;
    m.Fullname = "Ada";
    return m;
  }()};
  model->item.OwnerId = 7;
  model->item.Priority = "high";
  model->item.StateId = 11;
  // Runs the key's fetch, keeps the picker it answers with, opens it and aborts at once, so the
  // next key starts from the detail again.
  auto ready = [&](const char* key) {
    std::vector<term::Msg> msgs = Answers(model->Update(Key(key)));
    PickReadyMsg got = *msgs.at(0).As<PickReadyMsg>();
    model->Update(msgs[0]);
    model->Update(PickAbortMsg{});
    return got;
  };
  PickReadyMsg owner = ready("a");
  EXPECT_EQ(owner.options, (std::vector<term::Option>{{"nobody", "-"}, {"Ada", "7"}}));
  EXPECT_EQ(owner.current, "7");
  PickReadyMsg priority = ready("p");
  ASSERT_EQ(priority.options.size(), 5u);
  EXPECT_EQ(priority.options[0], (term::Option{"none", "none"}));
  EXPECT_EQ(priority.options[4], (term::Option{"urgent", "urgent"}));
  EXPECT_EQ(priority.current, "high");
  PickReadyMsg state = ready("s");
  EXPECT_EQ(state.options[0], (term::Option{"todo", "10"})) << "in the service's order";
  EXPECT_EQ(state.current, "11");
}

// One options load at a time. Its answer opens the picker, and settling it adds nothing above the
// detail.
TEST_F(AppUpdate, ASecondPickerWaitsForNoneAndIsDroppedWhileOneIsOpen) {
  OnItem();
  const term::Cmd first = model->Update(Key("p"));
  EXPECT_TRUE(model->Update(Key("p")).Empty()) << "one options load at a time";
  for (const term::Msg& m : Answers(first)) Settle(model->Update(m));
  ASSERT_EQ(model->screen, S::kPick);
  EXPECT_EQ(model->back, (std::vector<S>{S::kTables, S::kItem}))
      << "the waiting load came and was dropped";
  Deliver(Key("esc"));
  EXPECT_EQ(model->screen, S::kItem);
  EXPECT_EQ(model->pick, nullptr);
}

// A comment's or a creation's answer takes the screen where a picker or a
// form had opened meanwhile: that picker or form goes with its screen, and
// the next one opens as usual rather than being taken for one still open.
TEST_F(AppUpdate, APickerOrFormWhoseScreenWasTakenAwayIsNotLeftOpen) {
  struct Case {
    bool commented;   // the answer: a comment's, else a creation's
    const char* key;  // opens the picker or the form, before the answer and again after it
    S opened;
  };
  const Case cases[] = {
      {true, "p", S::kPick}, {true, "n", S::kForm}, {false, "s", S::kPick}, {false, "n", S::kForm}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.commented ? "comment " : "creation ") + c.key);
    SetUp();
    OnItem();
    // Without a comment, the answer is the creation of the shown item.
    term::Msg answer = CreatedMsg{model->item};
    if (c.commented) {
      Deliver(Key("c"));
      Deliver(Key("x"));
      answer = Answers(model->Update(Key("ctrl+s"))).at(0);
      Deliver(Key("esc"));
    }
    Deliver(Key(c.key));
    ASSERT_EQ(model->screen, c.opened);
    // The answer brings back the detail, and the picker or form opened over it goes with its
    // screen.
    Deliver(answer);
    EXPECT_EQ(model->screen, S::kItem);
    EXPECT_EQ(model->pick, nullptr);
    EXPECT_EQ(model->form, nullptr);
    Deliver(Key(c.key));
    EXPECT_EQ(model->screen, c.opened);
  }
}

// --- Messages ---------------------------------------------------------------

TEST_F(AppUpdate, WindowSizes) {
  // Before any size the tables are laid out for 80 columns: 12, 14, 10 and 16, and the title 80
  // less 60, 20. At 70 the title stays at its least, 20, and at 120 it gets 60. The Projects
  // column gets the width less 30.
  EXPECT_EQ(model->w, 0);
  std::vector<int> widths;
  for (const term::Column& c : model->mine.Columns()) widths.push_back(c.width);
  EXPECT_EQ(widths, (std::vector<int>{12, 14, 10, 16, 20})) << "80 columns before the first size";
  model->Update(term::ResizeMsg{70, 8});
  EXPECT_EQ(model->items.Columns()[4].width, 20);
  EXPECT_EQ(model->projects.Columns()[1].width, 40);
  EXPECT_EQ(model->mine.Height(), 4);
  EXPECT_EQ(model->detail.Height(), 5);
  EXPECT_EQ(model->comment.Height(), 3);
  model->Update(term::ResizeMsg{120, 40});
  EXPECT_EQ(model->items.Columns()[4].width, 60);
  EXPECT_EQ(model->projects.Columns()[1].width, 90);
}

// At 9 lines the picker's group is 8 high, and a 3-line window leaves it at 8. The form is 27 high
// at 30 lines, 30 less 3. At 3 lines, 3 less 3 is 0, so it keeps 27.
TEST_F(AppUpdate, FormAndPickerHeightsFollowTheWindow) {
  OnItem();
  Deliver(term::ResizeMsg{80, 9});
  Deliver(Key("p"));
  ASSERT_NE(model->pick, nullptr);
  EXPECT_EQ(model->pick->form.GroupAt(0).Height(), 8);
  Deliver(term::ResizeMsg{80, 3});
  EXPECT_EQ(model->pick->form.GroupAt(0).Height(), 8);
  Deliver(Key("esc"));
  Deliver(Key("n"));
  ASSERT_NE(model->form, nullptr);
  EXPECT_EQ(model->form->Form->GroupAt(0).Height(), 10);
  Deliver(term::ResizeMsg{80, 30});
  EXPECT_EQ(model->form->Form->GroupAt(0).Height(), 27);
  Deliver(term::ResizeMsg{80, 3});
  EXPECT_EQ(model->form->Form->GroupAt(0).Height(), 27) << "h - 3 is not above 0";
}

// A failing item load shows its error and ends the mark, but the detail screen stays for r to
// retry.
TEST_F(AppUpdate, AnErrorShowsAndStopsTheLoadingMark) {
  Started();
  fake->failures["Item"] = "500 internal: down";
  Deliver(Key("enter"));
  EXPECT_EQ(Err(), "500 internal: down");
  EXPECT_FALSE(model->loading);
  EXPECT_EQ(model->screen, S::kItem);
  fake->failures.clear();
  Deliver(Key("r"));
  EXPECT_EQ(Err(), "") << "an item that arrives clears it";
  EXPECT_EQ(model->item.Code, "ABC-1");
}

// What My work knows of its list: only an answer tells that it is empty;
// before the first one, and after a load that failed, it is not known.
TEST_F(AppUpdate, MyWorkKnowsItsListOnlyFromAnAnswer) {
  // After Init its loads are never run, so every answer below is fed by hand and the kMine load
  // stays running until one comes.
  const ErrMsg mine_failed{.err = Error("401 unauthorized"), .job = Job::kMine};
  const ErrMsg projects_failed{.err = Error("401 unauthorized"), .job = Job::kProjects};
  struct Case {
    std::string name;
    std::vector<term::Msg> msgs;  // after Init, whose loads do not run
    bool known;
    bool running;
    std::string err;
  };
  const Case cases[] = {
      {"at start", {}, false, true, ""},
      {"an empty answer", {MineMsg{}}, true, false, ""},
      {"an answer with rows", {MineMsg{{Row("ABC-1", 10)}}}, true, false, ""},
      {"a failed load", {mine_failed}, false, false, "401 unauthorized"},
      {"the projects failed", {MineMsg{}, projects_failed}, true, false, "401 unauthorized"},
      {"a refresh failed", {MineMsg{}, Key("r"), mine_failed}, false, false, "401 unauthorized"},
      {"a refresh answered", {mine_failed, Key("r"), MineMsg{}}, true, false, "401 unauthorized"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    model->Init();
    for (const term::Msg& m : c.msgs) model->Update(m);
    EXPECT_EQ(model->mineKnown, c.known);
    EXPECT_EQ(model->jobs.Running(Job::kMine), c.running);
    EXPECT_EQ(Err(), c.err);
    EXPECT_EQ(model->screen, S::kTables);
  }
}

// With one row left, cursor 1 falls back to 0.
TEST_F(AppUpdate, AShorterListKeepsTheCursorInIt) {
  Started();
  Deliver(Key("down"));
  EXPECT_EQ(model->mine.Cursor(), 1);
  model->Update(MineMsg{{Row("ABC-1", 10)}});
  EXPECT_EQ(model->mine.Cursor(), 0);
}

// ABC's load is out when DEF is opened, so DEF's waits, though itemsP already reads DEF. ABC's
// late answer is dropped and starts DEF's load. A late error for ABC is dropped too.
TEST_F(AppUpdate, ALateListForAnotherProjectDoesNotReplaceTheOneShown) {
  Started();
  Deliver(Key("tab"));
  const term::Cmd abc = model->Update(Key("enter"));
  model->Update(Key("esc"));
  model->Update(Key("down"));
  EXPECT_TRUE(model->Update(Key("enter")).Empty()) << "DEF's load waits for ABC's";
  EXPECT_EQ(model->itemsP, "DEF");
  std::vector<term::Msg> late = Answers(abc);
  EXPECT_EQ(CallsOf(model->Update(late.at(0))), Calls{"Query(-category:done,canceled|DEF|200)"});
  EXPECT_TRUE(model->rowsItems.empty()) << "ABC's rows are dropped";
  EXPECT_TRUE(model->loading);
  model->Update(ErrMsg{.err = Error("late"), .job = Job::kItems, .query = "x", .project = "ABC"});
  EXPECT_EQ(Err(), "") << "so is a late error";
  EXPECT_TRUE(model->loading);
  model->Update(results.at(0));
  EXPECT_FALSE(model->loading);
  EXPECT_EQ(model->rowsItems.size(), 3u);
}

// The item and the error both name a code other than the one asked for, so neither is taken.
TEST_F(AppUpdate, ALateItemDoesNotReplaceTheOneAskedFor) {
  OnItem();
  model->itemWant = "ABC-2";
  api::Item other;
  other.Code = "ABC-1";
  model->Update(ItemMsg{other, {}, "ABC-1"});
  EXPECT_TRUE(model->ItemReady() == false);
  model->Update(ErrMsg{.err = Error("late"), .job = Job::kItem, .code = "abc-1"});
  EXPECT_EQ(Err(), "");
}

// r starts the two loads, and 30 more r start nothing. Each answer starts the one load waiting of
// its kind, and the answer of that second load starts nothing.
TEST_F(AppUpdate, HeldRefreshStartsOneLoadOfEachKindAtATime) {
  Started();
  const term::Cmd first = model->Update(Key("r"));
  EXPECT_EQ(first.Tasks().size(), 2u);
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(model->Update(Key("r")).Empty());
  std::vector<term::Msg> answers = Answers(first);
  EXPECT_EQ(CallsOf(model->Update(answers[0])), Calls{kMine}) << "the one waiting load";
  EXPECT_EQ(CallsOf(model->Update(answers[1])), Calls{"Projects"});
  EXPECT_TRUE(model->Update(results[0]).Empty());
}

// The title carries the service's counts, and the cycle's items are asked for by its number. With
// both a start and an end, the dates read as two blanks, the start, an en dash and the end.
TEST_F(AppUpdate, CurrentCycle) {
  OnProject();
  api::Cycle c;
  c.Name = "Sprint 7";
  c.Number = 7;
  c.Done = 3;
  c.Items = 10;
  c.Start = Date{2030, 1, 6};
  const term::Cmd reload = model->Update(CycleMsg{c, "ABC"});
  EXPECT_EQ(model->itemsFor, "ABC · Sprint 7 (3/10 done)");
  EXPECT_EQ(model->itemsDates, "") << "a start without an end has no range";
  EXPECT_EQ(model->itemsQ, "cycle:\"cycle 7\"");
  EXPECT_TRUE(model->loading);
  EXPECT_EQ(CallsOf(reload), Calls{"Query(cycle:\"cycle 7\"|ABC|200)"});
  c.End = Date{2030, 1, 19};
  model->Update(CycleMsg{c, "ABC"});
  EXPECT_EQ(model->itemsDates, "  2030-01-06 – 2030-01-19");
}

// The cycle's title counts its items again each time they come anew, by
// what changed among them since the cycle came: a change made from the
// program (the board, a picker in the detail opened from the cycle, one
// made while a search stood over it) or elsewhere and then refreshed. A
// refresh with nothing changed keeps the service's counts, which may take in
// more items than the list holds.
TEST_F(AppUpdate, TheCycleTitleCountsItsItemsAsTheyAre) {
  const std::string query = "cycle:\"cycle 7\"";
  auto rows = [](std::vector<bool> done) {
    json::List<api::ItemRow> out;
    for (std::size_t i = 0; i < done.size(); ++i) {
      api::ItemRow r = QueryRow("ABC-" + std::to_string(i + 1), done[i] ? 12 : 10);
      r.StateCategory = done[i] ? "done" : "todo";
      out.push_back(std::move(r));
    }
    return out;
  };
  const auto detail = [](AppUpdate& t) { t.Deliver(Key("enter")); };
  const auto search = [](AppUpdate& t) { t.Search("x"); };
  struct Case {
    std::string name;
    std::int64_t done, items;               // as the service counts when the cycle comes
    std::function<void(AppUpdate&)> leave;  // where the change is made from, when not the cycle
    bool saved;              // made from the program; else made elsewhere, then refreshed
    std::vector<bool> now;   // the cycle's items after the change, done or not
    std::string counts;
  };
  // The counts move by what changed since the first load. In the last case it went from 2 done of
  // 4 to 1 of 5, so 120 less 1 is 119 and 300 plus 1 is 301.
  const Case cases[] = {
      {"refreshed with nothing changed", 2, 4, nullptr, false, {true, true, false, false},
       "(2/4 done)"},
      {"refreshed with nothing changed, more items than the list holds", 120, 300, nullptr, false,
       {true, true, false, false}, "(120/300 done)"},
      {"a card moved to a done state", 2, 4, nullptr, true, {true, true, true, false},
       "(3/4 done)"},
      {"a state picked in the detail opened from the cycle", 2, 4, detail, true,
       {true, true, true, false}, "(3/4 done)"},
      {"a change saved while a search stood over the cycle", 2, 4, search, true,
       {true, true, true, false}, "(3/4 done)"},
      {"refreshed after changes elsewhere, more items than the list holds", 120, 300, nullptr,
       false, {false, false, true, false, false}, "(119/301 done)"},
  };
  api::Item patched;
  patched.Code = "ABC-2";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    OnProject();
    fake->queries[query].Items = rows({true, true, false, false});
    api::Cycle cycle;
    cycle.Name = "Sprint 7";
    cycle.Number = 7;
    cycle.Done = c.done;
    cycle.Items = c.items;
    Deliver(CycleMsg{cycle, "ABC"});
    ASSERT_EQ(model->rowsItems.size(), 4u);
    if (c.leave) c.leave(*this);
    fake->queries[query].Items = rows(c.now);
    // A change saved from the program arrives as a PatchedMsg, and one made elsewhere is seen only
    // through a refresh.
    Deliver(c.saved ? term::Msg(PatchedMsg{patched}) : term::Msg(Key("r")));
    if (c.leave) Deliver(Key("esc"));
    EXPECT_EQ(model->screen, S::kItems);
    EXPECT_EQ(model->itemsFor, "ABC · Sprint 7 " + c.counts);
  }
}

// loading is cleared first, so the check shows that a missing cycle does not set it.
TEST_F(AppUpdate, NoCurrentCycle) {
  OnProject();
  model->loading = false;
  EXPECT_TRUE(model->Update(CycleMsg{std::nullopt, "ABC"}).Empty());
  EXPECT_EQ(model->status, "ABC has no current cycle");
  EXPECT_EQ(model->itemsFor, "ABC · Alpha");
  EXPECT_EQ(model->itemsQ, "-category:done,canceled");
  EXPECT_FALSE(model->loading);
  api::Cycle c;
  model->Update(CycleMsg{c, "DEF"});
  EXPECT_EQ(model->itemsFor, "ABC · Alpha") << "a cycle for a project since left is dropped";
}

// A save of the shown item reloads the item, its comments and My work. A save of any other item
// reloads My work alone.
TEST_F(AppUpdate, ASaveElsewhereReloadsTheItemAndMyWork) {
  OnItem();
  api::Item patched;
  patched.Code = "ABC-1";
  EXPECT_EQ(CallsOf(model->Update(PatchedMsg{patched})),
            (Calls{"Item(ABC-1)", "Comments(ABC-1)", kMine}));
  for (const term::Msg& m : results) model->Update(m);
  patched.Code = "ABC-2";
  EXPECT_EQ(CallsOf(model->Update(PatchedMsg{patched})), Calls{kMine})
      << "another item's save does not take the detail away";
}

// --- Tasks ------------------------------------------------------------------

api::Diag DiagOf(std::string severity, std::int64_t start, std::int64_t end, std::string code) {
  api::Diag d;
  d.Severity = std::move(severity);
  // Designated initializers must follow the order the fields are declared in, so End comes before
  // Start here.
  d.Pos = api::Span{.End = end, .Start = start};
  d.Code = std::move(code);
  return d;
}

// A warning alone lets the rows through. Any error turns a list load into an ErrMsg reading "TQL
// start:end code", here 3:7 E_FIELD. My work's load keeps its rows whatever the diagnostics.
TEST_F(AppUpdate, QueryDiagnostics) {
  TaskEnv env{fake, Context::Background()};
  api::ItemQueryOut& answer = fake->queries["x"];
  answer.Items = {QueryRow("ABC-1", 10)};
  answer.Diags = {DiagOf("warning", 0, 1, "W1")};
  std::vector<term::Msg> got = Answers(LoadItems(env, "x", ""));
  ASSERT_TRUE(got[0].Is<ItemsMsg>());
  EXPECT_EQ(got[0].As<ItemsMsg>()->rows.size(), 1u);
  answer.Diags = {DiagOf("warning", 0, 1, "W1"), DiagOf("error", 3, 7, "E_FIELD")};
  got = Answers(LoadItems(env, "x", ""));
  ASSERT_TRUE(got[0].Is<ErrMsg>());
  EXPECT_EQ(got[0].As<ErrMsg>()->err.Text(), "TQL 3:7 E_FIELD");
  fake->queries["owner:@me -category:done,canceled"].Diags = {DiagOf("error", 0, 1, "E")};
  got = Answers(LoadMine(env));
  ASSERT_TRUE(got[0].Is<MineMsg>()) << "My work shows its items whatever the query says";
  EXPECT_EQ(got[0].As<MineMsg>()->rows.size(), 2u);
}

// The lists keep only some of a row's fields: each one that a table cell,
// a card or a key reads must come through, and an owner that the service
// sent empty stays told apart from none, since a card names the first.
TEST_F(AppUpdate, ListedRowsKeepWhatTheScreensRead) {
  // QueryRow's third argument is the title. ABC-3 gets no owner, which must stay nullopt, apart
  // from ABC-2's empty name.
  TaskEnv env{fake, Context::Background()};
  api::ItemRow owned = QueryRow("ABC-1", 10, "Fix the login");
  owned.StateName = "To do";
  owned.Priority = "urgent";
  owned.OwnerName = "Bo";
  owned.ProjectName = "Alpha";
  api::ItemRow empty_owner = QueryRow("ABC-2", 11);
  empty_owner.OwnerName = "";
  fake->queries["x"].Items = {owned, empty_owner, QueryRow("ABC-3", 12)};
  const std::vector<term::Msg> got = Answers(LoadItems(env, "x", ""));
  ASSERT_TRUE(got[0].Is<ItemsMsg>());
  const std::vector<ListedItem>& rows = got[0].As<ItemsMsg>()->rows;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Code, "ABC-1");
  EXPECT_EQ(rows[0].Title, "Fix the login");
  EXPECT_EQ(rows[0].StateId, 10);
  EXPECT_EQ(rows[0].StateName, "To do");
  EXPECT_EQ(rows[0].Priority, "urgent");
  EXPECT_EQ(rows[0].OwnerName, "Bo");
  EXPECT_EQ(rows[1].OwnerName, "");
  EXPECT_EQ(rows[2].OwnerName, std::nullopt);
  fake->queries["owner:@me -category:done,canceled"].Items = {owned};
  const std::vector<term::Msg> mine = Answers(LoadMine(env));
  ASSERT_TRUE(mine[0].Is<MineMsg>());
  EXPECT_EQ(mine[0].As<MineMsg>()->rows.at(0).OwnerName, "Bo");
}

// LoadItem stops at the failing comments call with its text. For an unknown project, LoadStates
// and LoadCycle stop after the Project call, and the error names the project.
TEST_F(AppUpdate, TasksStopAtTheFirstFailure) {
  TaskEnv env{fake, Context::Background()};
  fake->failures["Comments"] = "comments down";
  fake->TakeCalls();
  std::vector<term::Msg> got = Answers(LoadItem(env, "ABC-1"));
  ASSERT_TRUE(got[0].Is<ErrMsg>());
  EXPECT_EQ(got[0].As<ErrMsg>()->err.Text(), "comments down");
  EXPECT_EQ(CallsOf(LoadStates(env, "ZZZ")), Calls{"Project(ZZZ)"});
  EXPECT_EQ(results[0].As<ErrMsg>()->err.Text(), "no project ZZZ");
  EXPECT_EQ(CallsOf(LoadCycle(env, "ZZZ")), Calls{"Project(ZZZ)"});
}

}  // namespace
}  // namespace tavro::app
