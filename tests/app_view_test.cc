// What the full-screen program draws: the model is brought to a screen by
// the messages the user and the service would send, its View is drawn into
// a window of a fixed size as the renderer would draw it, and the rows are
// compared whole, with the styles that carry meaning checked cell by cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/model.h"
#include "i18n/i18n.h"
#include "term/renderer.h"
#include "term/screen.h"
#include "tests/support/app_records.h"
#include "tests/support/fake_app_service.h"

namespace tavro::app {
namespace {

using testing::FakeAppService;
using testing::Key;
using testing::Proj;
using testing::Row;
using testing::St;
using Rows = std::vector<std::string>;

// A frame as the terminal shows it: its rows without trailing blanks, and
// the cells with their styles.
struct Frame {
  // The grid the view is drawn into, sized to the window. rows is derived from it once in the
  // constructor and is not refreshed afterwards.
  term::CellBuffer cells;
  Rows rows;

  // Each row joins its cells' text, so a cell holding a multi-byte character or a letter with its
  // mark contributes all of its bytes. Trailing blanks are cut. On an all-blank row
  // find_last_not_of returns npos, and npos + 1 wraps to 0, so the row becomes empty. That is why
  // expected screens write blank lines as "".
  explicit Frame(const term::Block& view, term::Size size) : cells(size) {
    cells.Draw(view);
    for (int y = 0; y < size.height; ++y) {
      std::string row;
      for (int x = 0; x < size.width; ++x) row += cells.At(x, y).text;
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(std::move(row));
    }
  }

  // The style of the first cell of the first place where `text` is shown.
  std::optional<term::Style> StyleOf(const std::string& text) const {
    // Rows are searched top to bottom, and only the first match counts. column_at records, for
    // every byte appended to the row, the x of the cell it came from. The byte offset that find
    // returns therefore maps back to a cell even when earlier cells hold several bytes: "ü" (two
    // bytes) in cell 0 makes byte 2 map to x = 1.
    for (int y = 0; y < cells.GetSize().height; ++y) {
      std::string row;
      std::vector<int> column_at;  // byte of the row to its cell
      for (int x = 0; x < cells.GetSize().width; ++x) {
        const std::string_view t = cells.At(x, y).text;
        column_at.insert(column_at.end(), t.size(), x);
        row += t;
      }
      if (std::size_t at = row.find(text); at != std::string::npos)
        return cells.At(column_at[at], y).style;
    }
    // nullopt when the text is on no row, so a comparison with an expected style fails instead of
    // reading past the grid.
    return std::nullopt;
  }
};

// Failure text for a frame. The leading newline puts the first row on its own line, and the bar
// before each row shows where leading blanks begin.
std::string Dump(const Rows& rows) {
  std::string out = "\n";
  for (const std::string& r : rows) out += "|" + r + "\n";
  return out;
}

// Builds a comment as the service would send it. at is optional because a comment without a time
// is drawn with its author alone, and deleted comments are not drawn at all.
api::Comment Said(std::string author, std::string body, std::optional<DateTime> at,
                  bool deleted = false) {
  api::Comment c;
  c.AuthorName = std::move(author);
  c.Body = std::move(body);
  c.CreatedAt = at;
  c.Deleted = deleted;
  return c;
}

class AppView : public ::testing::Test {
 public:
  // Runs before each test and is called again by the table-driven tests so that each case starts
  // from a fresh model. TZ is set so the local times in the detail do not depend on the machine.
  // The projects are reassigned here because some cases rename them through fake.
  void SetUp() override {
    ::setenv("TZ", "TRT-3", 1);  // three hours east of UTC, all year
    ::tzset();
    i18n::Use("en");
    fake->projects = {Proj(1, "ABC", "Alpha"), Proj(2, "DEF", "Delta")};
    // The model reaches the fake service through the shared pointer, so tests can still change
    // fake->projects after construction.
    model = std::make_unique<Model>(Context::Background(), fake, nullptr);
  }
  // Restores the process-wide time zone and language that SetUp and the Turkish tests change, so
  // later tests in the same binary start in English with the system zone.
  void TearDown() override {
    ::unsetenv("TZ");
    ::tzset();
    i18n::Use("en");
  }

  // Size reaches the model as the renderer's resize message, and Draw reads it back from model->w
  // and model->h.
  void Size(int w, int h) { model->Update(term::ResizeMsg{w, h}); }
  // Answers the two first loads: My work with mine, then the project list taken from fake.
  void Tables(std::vector<ListedItem> mine) {
    model->Update(MineMsg{std::move(mine)});
    model->Update(ProjectsMsg{fake->projects});
  }
  // Opens the first project's item list. Both lists are loaded first, tab moves to Projects, and
  // enter opens the row under the cursor, ABC, since it comes first. ItemsMsg then answers that
  // open with the default query.
  void Items(std::vector<ListedItem> rows) {
    Tables({});
    model->Update(Key("tab"));
    model->Update(Key("enter"));
    model->Update(ItemsMsg{std::move(rows), std::string(kOpenQuery), "ABC"});
  }
  // b turns the item list into the board, which needs the project's states; StatesMsg supplies
  // them for ABC.
  void Board(std::vector<api::State> states, std::vector<ListedItem> rows) {
    Items(std::move(rows));
    model->Update(Key("b"));
    model->Update(StatesMsg{std::move(states), "ABC"});
  }
  // Puts the item alone in My work so that enter opens it, then answers with the item and its
  // comments, keyed by its code.
  void Detail(const api::Item& item, std::vector<api::Comment> comments) {
    Tables({Row(item.Code, 10)});
    model->Update(Key("enter"));
    model->Update(ItemMsg{item, std::move(comments), item.Code});
  }
  // Draws the current View at the size the model was last given.
  Frame Draw() const { return Frame(model->View(), {model->w, model->h}); }

  std::shared_ptr<FakeAppService> fake = std::make_shared<FakeAppService>();
  std::unique_ptr<Model> model;
};

// Sets every field the detail shows. The description carries leading blanks and a trailing newline
// that the detail drops.
api::Item TheItem() {
  api::Item item;
  item.Code = "ABC-1";
  item.Title = "Fix the login";
  item.ProjectCode = "ABC";
  item.TypeName = "Task";
  item.StateLabel = "To do";
  item.Priority = "high";
  item.OwnerName = "Bo Berg";
  item.Due = Date{2030, 1, 9};
  item.Labels = {api::ItemLabel{.Name = "ui"}, api::ItemLabel{.Name = "auth"}};
  item.Description = "  The login form fails when the password holds a blank, and nobody can get in.\n";
  return item;
}

// `rows` followed by empty rows up to `height`.
Rows Screen(Rows rows, int height) {
  // resize also cuts rows past height, so an expectation with too many rows would lose its tail
  // without a failure of its own.
  rows.resize(static_cast<std::size_t>(height));
  return rows;
}

// The styles the tests check: the selected table row, error lines, headings and secondary text.
const term::Style kSelectedRow{.bold = true, .reverse = true, .fg = 212};
const term::Style kRed{.fg = 9};
const term::Style kTitle{.bold = true, .fg = 12};
const term::Style kFaint{.faint = true};

TEST_F(AppView, MyWorkAt80x24) {
  Size(80, 24);
  Tables({Row("ABC-1", 10, "Fix the login"), Row("ABC-2", 11, "Second one")});
  // The rows are replaced after the load so the table's cell texts are set by the test itself; the
  // second row also gets an owner.
  model->rowsMine[1].OwnerName = "Bo";
  model->mine.SetRows({{"ABC-1", "To do", "high", "", "Fix the login"},
                       {"ABC-2", "Doing", "none", "Bo", "Second one"}});
  // The expected screen lists 21 rows; Screen pads it with three empty rows to reach 24.
  const Frame f = Draw();
  EXPECT_EQ(f.rows,
            Screen({"Tavro · Acme · Ada",
                    " My work  Projects",
                    " Code          State           Priority    Owner             Title",
                    " ABC-1         To do           high                          Fix the login",
                    " ABC-2         Doing           none        Bo                Second one",
                    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                    "enter open • n new item • / search (TQL) • ? more keys • q quit"},
                   24))
      << Dump(f.rows);
  EXPECT_EQ(f.StyleOf("Tavro"), (term::Style{.bold = true}));
  EXPECT_EQ(f.StyleOf("Acme"), kFaint);
  EXPECT_EQ(f.StyleOf("My work"), (term::Style{.bold = true, .underline = true}));
  EXPECT_EQ(f.StyleOf("Projects"), term::Style{});
  EXPECT_EQ(f.StyleOf("Code"), (term::Style{.bold = true}));
  EXPECT_EQ(f.StyleOf("Fix the login"), kSelectedRow);
  // Cell 79 lies past the end of the title, so a reversed style there shows the highlight spans
  // the whole width.
  EXPECT_EQ(f.cells.At(79, 3).style, kSelectedRow) << "the cursor row is reversed across";
  EXPECT_EQ(f.StyleOf("Second one"), term::Style{});
}

TEST_F(AppView, EmptyListsAt80x24) {
  Size(80, 24);
  model->Update(MineMsg{});
  Frame f = Draw();
  EXPECT_EQ(f.rows[2], "Nothing open is yours.");
  EXPECT_EQ(f.StyleOf("Nothing open"), kFaint);
  // No ProjectsMsg has been sent yet, and the Projects tab still draws its table headers rather
  // than an empty-list text.
  model->Update(Key("tab"));
  f = Draw();
  EXPECT_EQ(f.rows[2], " Code        Name                                                Status")
      << "no projects yet: the table with its headers";
  EXPECT_EQ(f.rows[3], "");
  EXPECT_EQ(f.StyleOf("Projects"), (term::Style{.bold = true, .underline = true}));
  EXPECT_EQ(f.StyleOf("My work"), term::Style{});
  // Loading both lists and pressing enter opens the first project. Until ItemsMsg arrives, the
  // body shows Loading….
  Tables({});
  model->Update(Key("enter"));
  EXPECT_EQ(Draw().rows[2], "Loading…");
  // An empty answer switches the body to the project's title and the empty-list text.
  model->Update(ItemsMsg{{}, std::string(kOpenQuery), "ABC"});
  f = Draw();
  EXPECT_EQ(f.rows[1], "ABC · Alpha");
  EXPECT_EQ(f.StyleOf("ABC · Alpha"), kTitle);
  EXPECT_EQ(f.rows[2], "No items.");
  EXPECT_EQ(f.StyleOf("No items."), kFaint);
}

// My work says that nothing is the user's only once a load has said so:
// "Loading…" while a load runs with nothing known, and nothing but the
// error line when it failed. The rows below the tab bar down to the help
// line are compared.
TEST_F(AppView, MyWorkClaimsNoEmptyListItDoesNotKnow) {
  const std::string failed = "error: 401 unauthorized: the token has expired";
  // Reports a failure of a single job, so the cases can fail My work and the projects load
  // separately.
  auto fail = [](AppView& t, Job job) {
    t.model->Update(ErrMsg{.err = Error("401 unauthorized: the token has expired"), .job = job});
  };
  struct Case {
    std::string name;
    std::function<void(AppView&)> steps;
    Rows want;
  };
  // Each case brings the model to a state and lists the body rows expected between the tab bar and
  // the help line.
  const Case cases[] = {
      {"the first load runs", [](AppView& t) { t.model->Init(); }, {"Loading…"}},
      {"the first load failed",
       [&](AppView& t) {
         t.model->Init();
         fail(t, Job::kMine);
       },
       {failed}},
      {"the projects failed while My work loads",
       [&](AppView& t) {
         t.model->Init();
         fail(t, Job::kProjects);
       },
       {"Loading…", failed}},
      {"a load failed, and the refresh runs",
       [&](AppView& t) {
         t.model->Init();
         fail(t, Job::kMine);
         t.model->Update(Key("r"));
       },
       {"Loading…", failed}},
      {"the answer holds nothing", [](AppView& t) { t.model->Update(MineMsg{}); },
       {"Nothing open is yours."}},
      {"a refresh after it runs",
       [](AppView& t) {
         t.model->Update(MineMsg{});
         t.model->Update(Key("r"));
       },
       {"Nothing open is yours."}},
      {"a refresh after it failed",
       [&](AppView& t) {
         t.model->Update(MineMsg{});
         t.model->Update(Key("r"));
         fail(t, Job::kMine);
       },
       {failed}},
  };
  // The fixture's SetUp ran once for the whole test, so each case calls it again to get a fresh
  // model.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Size(80, 24);
    c.steps(*this);
    const Frame f = Draw();
    // Guards the indexing below: the frame needs the two header rows, the expected rows and one
    // more row for the help line.
    ASSERT_GT(f.rows.size(), c.want.size() + 2);
    EXPECT_EQ(Rows(f.rows.begin() + 2, f.rows.begin() + 2 + c.want.size()), c.want) << Dump(f.rows);
    // rfind at position 0 is a prefix test. It yields 0 only when the row starts with the help
    // text, which proves no extra row lies between the body and the help line.
    EXPECT_EQ(f.rows[2 + c.want.size()].rfind("enter open", 0), 0u) << Dump(f.rows);
    // Cases whose first row is Loading… also check that it is drawn faint.
    if (c.want[0] == "Loading…") {
      EXPECT_EQ(f.StyleOf("Loading…"), kFaint);
    }
  }
}

// A search that the service refused shows none of the rows of the list
// shown before it, whichever that was, so that nothing on the screen passes
// for what the query found.
TEST_F(AppView, ARefusedSearchShowsNoRowOfTheListBefore) {
  // Both rows must disappear. Second one also serves as the marker that the list was on screen
  // before the search.
  const std::vector<ListedItem> rows{Row("ABC-1", 10, "Fix the login"),
                                     Row("ABC-2", 11, "Second one")};
  // Opens the search prompt, types q one key at a time and submits it, as the user would.
  auto search = [](AppView& t, const std::string& q) {
    t.model->Update(Key("/"));
    for (char c : q) t.model->Update(Key(std::string(1, c)));
    t.model->Update(Key("enter"));
  };
  struct Case {
    std::string name;
    std::function<void(AppView&)> before;  // brings the list shown before
  };
  const Case cases[] = {
      {"a project's items", [=](AppView& t) { t.Items(rows); }},
      {"the board",
       [=](AppView& t) { t.Board({St(10, "To do", 1), St(11, "Doing", 2)}, rows); }},
      {"the cycle",
       [=](AppView& t) {
         t.Items({});
         api::Cycle cycle;
         cycle.Number = 7;
         t.model->Update(CycleMsg{cycle, "ABC"});
         // The cycle's items are answered under a cycle query instead of the open query.
         t.model->Update(ItemsMsg{rows, "cycle:\"cycle 7\"", "ABC"});
       }},
      {"another search",
       [=](AppView& t) {
         t.Tables({});
         search(t, "login");
         // A search's answer carries an empty project code, unlike a project's list.
         t.model->Update(ItemsMsg{rows, "login", ""});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Size(80, 24);
    c.before(*this);
    // Proves the rows were on screen, so their absence afterwards comes from the refused search.
    ASSERT_NE(Dump(Draw().rows).find("Second one"), std::string::npos) << Dump(Draw().rows);
    model->Update(Key("esc"));
    search(*this, "bad query");
    // The error names the job and the query it answers, which is the same text that was submitted.
    model->Update(ErrMsg{.err = Error("TQL 4:9 E_FIELD"), .job = Job::kItems, .query = "bad query"});
    const Frame f = Draw();
    // Rows 1 to 3 hold the search title, the empty-list text and the error.
    EXPECT_EQ(Rows(f.rows.begin() + 1, f.rows.begin() + 4),
              (Rows{"Search: bad query", "No items.", "error: TQL 4:9 E_FIELD"}))
        << Dump(f.rows);
    // Codes and titles are looked for anywhere on the screen, not only in the body rows.
    for (const char* row : {"ABC-1", "ABC-2", "Fix the login", "Second one"})
      EXPECT_EQ(Dump(f.rows).find(row), std::string::npos) << row << Dump(f.rows);
  }
}

TEST_F(AppView, ProjectsAt100x30) {
  Size(100, 30);
  Tables({});
  // The status comes from the project data: DEF is set to paused, and the list is sent again
  // before the tab switch.
  fake->projects[1].Status = "paused";
  model->Update(ProjectsMsg{fake->projects});
  model->Update(Key("tab"));
  const Frame f = Draw();
  Rows want{"Tavro · Acme · Ada",
            " My work  Projects",
            " Code        Name                                                                    Status",
            " ABC         Alpha                                                                   active",
            " DEF         Delta                                                                   paused"};
  // 26 rows of body plus the help line make 27; Screen adds three empty rows to reach 30.
  want.resize(26);
  want.push_back("enter open • n new item • / search (TQL) • ? more keys • q quit");
  EXPECT_EQ(f.rows, Screen(want, 30)) << Dump(f.rows);
}

TEST_F(AppView, ItemsOnANarrowWindow) {
  Size(40, 20);
  Items({Row("ABC-1", 10, "Fix the login"), Row("ABC-2", 11, "Second one")});
  const Frame f = Draw();
  // At 40 cells only Code, State and Priority are drawn, and the help line is cut with an
  // ellipsis.
  Rows want{"Tavro · Acme · Ada",
            "ABC · Alpha",
            " Code          State           Priority",
            " ABC-1                         high",
            " ABC-2                         high"};
  want.resize(16);
  want.push_back("enter open • b board / list …");
  EXPECT_EQ(f.rows, Screen(want, 20)) << Dump(f.rows);
}

TEST_F(AppView, DetailWithCommentsInLocalTime) {
  Size(80, 24);
  // Times are UTC. Under TRT-3 the first one is shown three hours later, so 2030-01-02 22:30
  // becomes 2030-01-03 01:30, on the next day. Bo's comment is deleted, and Cem's has no time.
  Detail(TheItem(), {Said("Ada", "First!", DateTime{2030, 1, 2, 22, 30, 0, 0, 0}),
                     Said("Bo", "gone", DateTime{2030, 1, 3, 9, 0, 0, 0, 0}, true),
                     Said("Cem", "  Second,\nwith two lines  ", std::nullopt)});
  const Frame f = Draw();
  // Bo's deleted comment leaves no row. Only the first line of Cem's trimmed body fits above the
  // help line.
  EXPECT_EQ(f.rows,
            Screen({"Tavro · Acme · Ada",
                    "ABC-1  Fix the login",
                    "",
                    "  Project      ABC",
                    "  Type         Task",
                    "  State        To do",
                    "  Priority     high",
                    "  Owner        Bo Berg",
                    "  Due          2030-01-09",
                    "  Labels       ui, auth",
                    "",
                    "The login form fails when the password holds a blank, and nobody can get in.",
                    "",
                    "Comments",
                    "",
                    "Ada 2030-01-03 01:30",
                    "First!",
                    "",
                    "Cem",
                    "Second,",
                    "s state • a owner • p priority • c comment • esc back • ? more keys"},
                   24))
      << Dump(f.rows);
  EXPECT_EQ(f.StyleOf("ABC-1"), kTitle);
  EXPECT_EQ(f.StyleOf("Fix the login"), (term::Style{.bold = true}));
  EXPECT_EQ(f.StyleOf("Comments"), kTitle);
  // Author and time are styled apart: the name is bold and the time is faint.
  EXPECT_EQ(f.StyleOf("Ada 2030"), (term::Style{.bold = true}));
  EXPECT_EQ(f.StyleOf("2030-01-03 01:30"), kFaint);
  EXPECT_EQ(f.rows[18], "Cem") << "no time: the author and a blank";
}

// A value that the service added after this program was built shows as
// it came: in the list, on the projects tab and in the detail.
TEST_F(AppView, ValuesTheCatalogueDoesNotKnowShowAsThemselves) {
  Size(100, 30);
  ListedItem row = Row("ABC-1", 10, "Fix the login");
  // extreme, like frozen below, is a value outside the translation catalogue. It must show as
  // sent, and no catalogue key prefix may appear.
  row.Priority = "extreme";
  Tables({row});
  Frame f = Draw();
  // The blanks around the word show the whole value sits in its own column on row 3, the first
  // data row.
  EXPECT_NE(f.rows[3].find(" extreme "), std::string::npos) << Dump(f.rows);
  EXPECT_EQ(Dump(f.rows).find("priority."), std::string::npos) << Dump(f.rows);

  api::Item item = TheItem();
  item.Priority = "extreme";
  Detail(item, {});
  f = Draw();
  EXPECT_EQ(f.rows[6], "  Priority     extreme") << Dump(f.rows);

  // esc returns from the detail to the lists. The changed projects are sent again before the move
  // to the Projects tab, where row 4 is DEF.
  model->Update(Key("esc"));
  fake->projects[1].Status = "frozen";
  model->Update(ProjectsMsg{fake->projects});
  model->Update(Key("tab"));
  f = Draw();
  EXPECT_TRUE(f.rows[4].ends_with(" frozen")) << Dump(f.rows);
  EXPECT_EQ(Dump(f.rows).find("project.status."), std::string::npos) << Dump(f.rows);
}

TEST_F(AppView, DetailOnAShortWindowAndWithoutComments) {
  // Eight rows leave room for the header, the title, a blank and three fields before the help
  // line.
  Size(100, 8);
  api::Item item = TheItem();
  // With no owner, the detail has no Owner row at all.
  item.OwnerName.reset();
  Detail(item, {Said("Bo", "gone", std::nullopt, true)});
  const Frame f = Draw();
  EXPECT_EQ(f.rows, Screen({"Tavro · Acme · Ada",
                            "ABC-1  Fix the login",
                            "",
                            "  Project      ABC",
                            "  Type         Task",
                            "  State        To do",
                            "s state • a owner • p priority • c comment • esc back • ? more keys"},
                           8))
      << Dump(f.rows);
  // The detail's whole content is read besides the frame, because the rows where Owner and
  // Comments would be lie below the visible part.
  const std::string text = model->detail.Content().Plain();
  EXPECT_EQ(text.find("Owner"), std::string::npos) << text;
  EXPECT_EQ(text.find("Comments"), std::string::npos) << "all deleted: " << text;
}

TEST_F(AppView, DetailOfAnItemThatFailedToLoadShowsNoOtherItem) {
  Size(80, 24);
  Detail(TheItem(), {});
  // My work is refreshed with two rows, so that after esc from ABC-1's detail, down can move to
  // ABC-2.
  model->Update(MineMsg{{Row("ABC-1", 10), Row("ABC-2", 10)}});
  model->Update(Key("esc"));
  model->Update(Key("down"));
  model->Update(Key("enter"));
  EXPECT_EQ(Draw().rows[1], "Loading…");
  // The failure names ABC-2, the item being opened. The detail then shows only the error and
  // nothing of ABC-1, which was loaded before.
  model->Update(ErrMsg{.err = Error("500 boom: it broke"), .job = Job::kItem, .code = "ABC-2"});
  const Frame f = Draw();
  EXPECT_EQ(f.rows[1], "error: 500 boom: it broke") << Dump(f.rows);
  EXPECT_EQ(Dump(f.rows).find("Fix the login"), std::string::npos) << "not the item before";
}

TEST_F(AppView, TheMessageLine) {
  Size(80, 24);
  Tables({Row("ABC-1", 10)});
  // status and err are set directly on the model. Row 20 is the message line at this size.
  model->status = "ABC-1 saved";
  Frame f = Draw();
  EXPECT_EQ(f.rows[20], "ABC-1 saved");
  EXPECT_EQ(f.StyleOf("ABC-1 saved"), term::Style{});
  // The message takes one row per line of the error, two here. The trailing newline adds no row,
  // since row 22 is already the help line.
  model->err = Error("422 invalid: the title is too long\nfield: title\n");
  f = Draw();
  EXPECT_EQ(f.rows[20], "error: 422 invalid: the title is too long");
  EXPECT_EQ(f.rows[21], "field: title") << "a service error of two lines takes two";
  EXPECT_EQ(f.rows[22], "enter open • n new item • / search (TQL) • ? more keys • q quit");
  EXPECT_EQ(f.StyleOf("error:"), kRed);
  EXPECT_EQ(f.StyleOf("field: title"), kRed);
  EXPECT_EQ(f.rows[20].find("saved"), std::string::npos) << "the error hides the status";
  model->err.reset();
  EXPECT_EQ(Draw().rows[20], "ABC-1 saved") << "and the status is back once it is gone";
  // In Turkish the error line's prefix is the Turkish word; TearDown switches the language back.
  i18n::Use("tr");
  model->err = Error("boom");
  EXPECT_EQ(Draw().rows[20], "hata: boom");
}

// The service's title in a status is one line of it, as tavro prints it.
TEST_F(AppView, AStatusIsOneLineWhateverTheServiceSaid) {
  Size(80, 24);
  Tables({Row("ABC-1", 10)});
  api::Item made;
  made.Code = "ABC-50";
  // The title mixes a newline, a CR LF pair and box-drawing characters. Each line break becomes
  // one blank, so the status stays on a single row and the box characters remain plain text.
  made.Title = "Two\nlines\r\n│ FORGED │";
  model->Update(CreatedMsg{made});
  const Frame f = Draw();
  const auto at = std::ranges::find_if(f.rows, [](const std::string& r) { return r.starts_with("Created"); });
  ASSERT_NE(at, f.rows.end()) << Dump(f.rows);
  EXPECT_EQ(*at, "Created ABC-50 Two lines │ FORGED │") << Dump(f.rows);
  // The row after the status is the help line, so the status took exactly one row.
  EXPECT_TRUE(at[1].starts_with("s state • a owner")) << "the help line follows: " << Dump(f.rows);
}

TEST_F(AppView, TheBoardAt80x24) {
  Size(80, 24);
  std::vector<ListedItem> rows;
  // i % 3 == 0 puts ABC-0, ABC-3 and ABC-6 in To do and the other six in Doing.
  for (int i = 0; i < 9; ++i)
    rows.push_back(Row("ABC-" + std::to_string(i), i % 3 == 0 ? 10 : 11, "Short"));
  rows[2].OwnerName = "Ada";
  rows[4].Title = "A title long enough that it wraps over two lines of the card and more";
  Board({St(10, "To do", 1), St(11, "Doing", 2), St(12, "Done", 3, "done"), St(13, "Review", 4)},
        rows);
  // right moves the cursor to the Doing column, and down moves it to that column's second card,
  // ABC-2.
  model->Update(Key("right"));
  model->Update(Key("down"));
  const Frame f = Draw();
  // Each card is 28 cells wide with its border, so the two columns drawn fill 56 of the 80 cells.
  // Doing shows four cards and counts the other two as … 2 more.
  EXPECT_EQ(f.rows, Screen({"Tavro · Acme · Ada",
                            "ABC · Alpha",
                            "To do (3)                   Doing (6)",
                            "┌──────────────────────────┐┌──────────────────────────┐",
                            "│ ABC-0                    ││ ABC-1                    │",
                            "│ Short                    ││ Short                    │",
                            "└──────────────────────────┘└──────────────────────────┘",
                            "┌──────────────────────────┐┌──────────────────────────┐",
                            "│ ABC-3                    ││ ABC-2 · Ada              │",
                            "│ Short                    ││ Short                    │",
                            "└──────────────────────────┘└──────────────────────────┘",
                            "┌──────────────────────────┐┌──────────────────────────┐",
                            "│ ABC-6                    ││ ABC-4                    │",
                            "│ Short                    ││ A title long enough that │",
                            "└──────────────────────────┘│ it wraps over two …      │",
                            "                            └──────────────────────────┘",
                            "                            ┌──────────────────────────┐",
                            "                            │ ABC-5                    │",
                            "                            │ Short                    │",
                            "                            └──────────────────────────┘",
                            "                            … 2 more",
                            "enter open • ⇧←/H to the state on the left • ⇧→/L to the state on the right …"},
                           24))
      << Dump(f.rows);
  EXPECT_EQ(f.StyleOf("To do (3)"), kTitle);
  EXPECT_EQ(f.StyleOf("… 2 more"), kFaint);
  EXPECT_EQ(f.StyleOf("ABC-2 · Ada"), (term::Style{.bold = true}));
  // x = 28 is the left border of the Doing column and y = 7 the top of its second card, the cursor
  // card. The first card's border on row 3 keeps the default style.
  EXPECT_EQ(f.cells.At(28, 7).style, (term::Style{.fg = 12})) << "the cursor card's border";
  // Only the card under the cursor has a bold heading.
  EXPECT_EQ(f.StyleOf("ABC-1 "), term::Style{});
  EXPECT_EQ(f.cells.At(28, 3).style, term::Style{});
}

TEST_F(AppView, TheBoardOnAShortWindowKeepsTheMessageAndHelpLines) {
  Size(100, 8);
  Board({St(10, "To do", 1), St(11, "Doing", 2)},
        {Row("ABC-1", 10, "One"), Row("ABC-2", 10, "Two"), Row("ABC-3", 11, "Three")});
  model->err = Error("409 conflict: moved meanwhile");
  const Frame f = Draw();
  // The error and help lines keep the last two rows. The To do card is cut above them, and Doing
  // has room only for its count of hidden cards.
  EXPECT_EQ(f.rows, Screen({"Tavro · Acme · Ada",
                            "ABC · Alpha",
                            "To do (2)                   Doing (1)",
                            "┌──────────────────────────┐… 1 more",
                            "│ ABC-1                    │",
                            "│ One                      │",
                            "error: 409 conflict: moved meanwhile",
                            "enter open • ⇧←/H to the state on the left • ⇧→/L to the state on the right • b board / list …"},
                           8))
      << Dump(f.rows);
}

TEST_F(AppView, ComposerSearchPickerAndForm) {
  Size(80, 24);
  Detail(TheItem(), {});
  // c opens the composer for the item shown, and each character is sent as its own key.
  model->Update(Key("c"));
  for (char c : std::string("LGTM")) model->Update(Key(std::string(1, c)));
  Frame f = Draw();
  EXPECT_EQ(f.rows[1], "Comment on ABC-1");
  EXPECT_EQ(f.StyleOf("Comment on"), kTitle);
  EXPECT_EQ(f.rows[2], "┃ LGTM") << Dump(f.rows);
  // The text area runs from row 2 to row 10, and the keys line follows on row 11.
  EXPECT_EQ(f.rows[10], "┃") << "the text area is half the body high";
  EXPECT_EQ(f.rows[11], "ctrl+s send • esc back");
  model->Update(Key("esc"));

  // The picker opens on its ready message. The header row stays, and the picker names the item and
  // the field.
  model->Update(PickReadyMsg{.kind = PickKind::kPriority,
                             .options = {{"none", "none"}, {"high", "high"}},
                             .current = "high",
                             .code = "ABC-1"});
  f = Draw();
  EXPECT_EQ(f.rows[0], "Tavro · Acme · Ada");
  EXPECT_NE(Dump(f.rows).find("ABC-1: priority"), std::string::npos) << Dump(f.rows);
  model->Update(PickAbortMsg{});

  // esc leaves the detail and / opens the TQL search prompt, with the typed text after the prompt
  // mark.
  model->Update(Key("esc"));
  model->Update(Key("/"));
  for (char c : std::string("bug")) model->Update(Key(std::string(1, c)));
  f = Draw();
  EXPECT_EQ(f.rows[1].rfind("TQL › bug", 0), 0u) << Dump(f.rows);

  model->Update(Key("esc"));
  // An empty FormReadyMsg is enough to switch to the form screen.
  model->Update(FormReadyMsg{});
  f = Draw();
  EXPECT_NE(Dump(f.rows).find("Title"), std::string::npos) << Dump(f.rows);
  EXPECT_EQ(model->screen, Screen::kForm);
}

TEST_F(AppView, TurkishAndWideTextStaysInItsColumns) {
  i18n::Use("tr");
  // The model is built again after the language switch; TearDown switches back to English.
  model = std::make_unique<Model>(Context::Background(), fake, nullptr);
  Size(80, 24);
  // The owners are wide CJK characters, Turkish letters, an e followed by a combining acute, and a
  // name too long for its column.
  const std::vector<std::pair<std::string, std::string>> owners_titles{
      {"山田太郎", "ログインが壊れた"},
      {"Çağrı Öztürk", "Giriş sayfası çöküyor"},
      {"e\u0301milie", "İyi"},
      {"山田太郎山田太郎山田", "x"},
  };
  std::vector<ListedItem> rows;
  for (const auto& [owner, title] : owners_titles) {
    rows.push_back(Row("ABC-" + std::to_string(rows.size()), 10, title));
    rows.back().OwnerName = owner;
  }
  Tables(rows);
  const Frame f = Draw();
  EXPECT_EQ(f.rows[1], " İşlerim  Projeler");
  EXPECT_EQ(f.rows[2], " Kod           Durum           Öncelik     Sahip             Başlık");
  // yüksek, the Turkish word for high, is searched for in the first 60 bytes of the first data
  // row.
  EXPECT_EQ(f.rows[3].substr(0, 60).find("yüksek"), 31u) << Dump(f.rows);
  // The owner column starts at cell 43 and the title column at cell 61 on
  // every row, whatever the cells before them hold.
  for (std::size_t i = 0; i < owners_titles.size(); ++i) {
    SCOPED_TRACE(owners_titles[i].first);
    const int y = static_cast<int>(i) + 3;
    // The blanks at cells 42 and 60, and the name's and title's first characters at 43 and 61,
    // show that wide and combined characters before them did not shift the columns. rfind at 0
    // checks that the text begins with that cell's content.
    EXPECT_EQ(f.cells.At(42, y).text, " ");
    EXPECT_EQ(owners_titles[i].first.rfind(f.cells.At(43, y).text, 0), 0u);
    EXPECT_EQ(f.cells.At(60, y).text, " ");
    EXPECT_EQ(owners_titles[i].second.rfind(f.cells.At(61, y).text, 0), 0u);
  }
  // Row 5 holds the third owner, and its first cell keeps the e and its combining mark together.
  EXPECT_EQ(f.cells.At(43, 5).text, "e\u0301") << "the mark stays on its letter";
  // Ten wide characters overflow the owner column and are cut by cells, ending in an ellipsis.
  EXPECT_NE(f.rows[6].find("山田太郎山田太…"), std::string::npos) << "cut by cells: " << f.rows[6];
}

TEST_F(AppView, EscapeSequencesFromTheServiceAreDrawnHarmlessly) {
  // Holds escape sequences, a bell, a right-to-left override and a CR LF pair. It is placed in
  // titles, owners, a state name, the description and a comment.
  const std::string evil = "\x1b[2J\x1b]0;pwned\x07\x1b[31mred\u202e!\r\nnext";
  Size(80, 24);
  // A first frame is rendered before any service text is loaded, so the frames checked below are
  // rendered after it by the same renderer.
  term::Renderer renderer;
  renderer.Render(model->View(), {80, 24});
  std::vector<ListedItem> rows{Row("ABC-1", 10, evil)};
  rows[0].OwnerName = evil;
  Items(rows);
  model->Update(Key("b"));
  model->Update(StatesMsg{{St(10, evil, 1)}, "ABC"});
  api::Item item = TheItem();
  item.Title = evil;
  item.Description = evil;
  for (const term::Block& frame :
       {model->View(), (Detail(item, {Said(evil, evil, std::nullopt)}), model->View())}) {
    const std::string out = renderer.Render(frame, {80, 24});
    // Every escape byte in the output must start a CSI sequence of digits and semicolons that ends
    // in m, H or K.
    for (std::size_t at = out.find('\x1b'); at != std::string::npos; at = out.find('\x1b', at + 1)) {
      std::size_t end = at + 1;
      ASSERT_LT(end, out.size());
      ASSERT_EQ(out[end], '[') << "only the renderer's own CSI sequences";
      ++end;
      while (end < out.size() && (std::isdigit(static_cast<unsigned char>(out[end])) || out[end] == ';'))
        ++end;
      ASSERT_LT(end, out.size());
      EXPECT_NE(std::string("mHK").find(out[end]), std::string::npos)
          << "a sequence that only moves, styles or clears the line: " << out.substr(at, end - at + 1);
    }
    EXPECT_EQ(out.find('\x07'), std::string::npos);
    EXPECT_EQ(out.find('\r'), std::string::npos);
    EXPECT_EQ(out.find("\u202e"), std::string::npos) << "a bidirectional override is replaced";
  }
  const Frame f = Draw();
  // Each control character and the override becomes U+FFFD, and the CR LF pair becomes one blank,
  // so the sequences read as visible text in the title row.
  EXPECT_EQ(f.rows[1], "ABC-1  \uFFFD[2J\uFFFD]0;pwned\uFFFD\uFFFD[31mred\uFFFD! next");
}

// A tab in the service's text is drawn as a blank wherever the text is
// shown, as tavro prints it; the other controls keep their placeholder.
TEST_F(AppView, ATabInTheServicesTextIsDrawnAsABlank) {
  // Replaces the first blank of s with a tab, so the expected text is s itself.
  auto tabbed = [](const std::string& s) {
    std::string out = s;
    out[out.find(' ')] = '\t';
    return out;
  };
  struct Case {
    std::string name;
    std::function<void(AppView&)> steps;
    std::vector<std::string> shown;
  };
  // Each case puts tabbed text in one place where service text is drawn, and lists how it must
  // read on the screen.
  const Case cases[] = {
      {"a title and an owner in a table",
       [=](AppView& t) {
         std::vector<ListedItem> rows{Row("ABC-1", 10, tabbed("Fix the login"))};
         rows[0].OwnerName = tabbed("Bo Berg");
         rows[0].StateName = tabbed("To do");
         t.Tables(rows);
       },
       {"Fix the login", "Bo Berg", "To do"}},
      {"a project's name in its title",
       [=](AppView& t) {
         t.fake->projects[0].Name = tabbed("Alpha Centauri");
         t.Items({});
       },
       {"ABC · Alpha Centauri"}},
      {"a card and a state on the board",
       [=](AppView& t) {
         std::vector<ListedItem> rows{Row("ABC-1", 10, tabbed("Fix the login"))};
         rows[0].OwnerName = tabbed("Bo Berg");
         t.Board({St(10, tabbed("To do"), 1)}, rows);
       },
       {"Fix the login", "ABC-1 · Bo Berg", "To do (1)"}},
      {"an item's title and fields, and a comment's author",
       [=](AppView& t) {
         api::Item item = TheItem();
         item.Title = tabbed("Fix the login");
         item.StateLabel = tabbed("To do");
         t.Detail(item, {Said(tabbed("Cem Can"), "ok", std::nullopt)});
       },
       {"ABC-1  Fix the login", "State        To do", "Cem Can"}},
      {"a picker's options",
       [=](AppView& t) {
         t.Detail(TheItem(), {});
         t.model->Update(PickReadyMsg{.kind = PickKind::kOwner,
                                      .options = {{tabbed("Bo Berg"), "7"}},
                                      .current = "7",
                                      .code = "ABC-1"});
       },
       {"Bo Berg"}},
      {"beside another control",
       [=](AppView& t) { t.Tables({Row("ABC-1", 10, "a\t\x1b" "b")}); },
       {"a \uFFFDb"}},
  };
  // A fresh model for each case; SetUp also restores the project name that the second case
  // changes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Size(80, 24);
    c.steps(*this);
    const std::string shown = Dump(Draw().rows);
    for (const std::string& text : c.shown)
      EXPECT_NE(shown.find(text), std::string::npos) << text << shown;
    // Only the case with an escape byte may show U+FFFD; in the other cases, no tab may have
    // turned into the placeholder.
    if (c.name != "beside another control") {
      EXPECT_EQ(shown.find("\uFFFD"), std::string::npos) << shown;
    }
  }
}

}  // namespace
}  // namespace tavro::app
