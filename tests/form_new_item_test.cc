// The guided new-item form against the fake service: its defaults, the
// options it offers and computes again, its checks and its last question.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "form/item_form.h"
#include "term/choice_field.h"
#include "tests/support/eventually.h"
#include "tests/support/work_session.h"

namespace tavro::form {
namespace {

using term::Option;
using testing::Reply;
using testing::WorkSessionTest;

Context Bg() { return Context::Background(); }

// A built form, driven as the loop would drive it: every task it asks for
// is run at once and its message fed back.
struct Driver {
  Item& item;

  void Feed(const term::Cmd& cmd) {
    for (const term::Task& t : cmd.Tasks()) Feed(item.Form->Update(t()));
  }
  void Start() { Feed(item.Form->Init()); }
  void Key(const std::string& name) { Feed(item.Form->Update(term::KeyMsg{name, ""})); }
  void Type(std::string_view text) {
    for (char c : text) Feed(item.Form->Update(term::KeyMsg{std::string(1, c), std::string(1, c)}));
  }
  std::string Screen() const { return item.Form->View().Plain(); }
  bool Shows(std::string_view text) const { return Screen().find(text) != std::string::npos; }

  const std::vector<Option>& Options(std::size_t group, std::size_t field) const {
    term::Field& f = item.Form->GroupAt(group).At(field);
    if (auto* one = dynamic_cast<term::SelectField*>(&f)) return one->OptionList();
    return dynamic_cast<term::MultiSelectField&>(f).OptionList();
  }
  std::vector<std::string> Labels(std::size_t group, std::size_t field) const {
    std::vector<std::string> out;
    for (const Option& o : Options(group, field)) out.push_back(o.label);
    return out;
  }
};

class NewItemForm : public WorkSessionTest {
 protected:
  void SetUp() override {
    WorkSessionTest::SetUp();
    Routes();
  }

  void Routes() {
    service.On("GET", "/v1/ws/acme/projects", Reply::Json(200, R"({"projects":[
      {"id":1,"code":"ABC","name":"Alpha"},{"id":2,"code":"DEF","name":"Delta"}]})"));
    service.On("GET", "/v1/ws/acme/members", Reply::Json(200, R"({"members":[
      {"userId":7,"userCode":"ADA","fullname":"Ada Lovelace","status":"active"},
      {"userId":42,"userCode":"ME","fullname":"Signed In","status":"active"},
      {"userId":9,"userCode":"GH","fullname":"Grace Hopper","status":"active"}]})"));
    service.On("GET", "/v1/ws/acme/projects/1/types", Reply::Json(200, R"({"types":[
      {"id":20,"code":"TASK","label":"Task","isActive":true},{"id":21,"code":"BUG","label":"Bug","isActive":true}]})"));
    service.On("GET", "/v1/ws/acme/projects/2/types", Reply::Json(200, R"({"types":[
      {"id":22,"code":"STORY","label":"Story","isActive":true}]})"));
    service.On("GET", "/v1/ws/acme/labels", Reply::Json(200, R"({"labels":[{"id":30,"name":"ws","isActive":true}]})"));
    service.On("GET", "/v1/ws/acme/projects/1/labels",
               Reply::Json(200, R"({"labels":[{"id":31,"name":"alpha","isActive":true}]})"));
    service.On("GET", "/v1/ws/acme/projects/2/labels",
               Reply::Json(200, R"({"labels":[{"id":32,"name":"delta","isActive":true}]})"));
  }

  // The form over `item` for a session whose current project is `current`.
  std::unique_ptr<Item> Build(work::NewItem& item, std::string current = "ABC") {
    config::Config cfg = SignedIn();
    cfg.workspaces["acme"].project = current;
    session_ = Connected(cfg);
    auto built = New(Bg(), *session_, item);
    EXPECT_TRUE(built) << built.error().Text();
    return built ? std::move(*built) : nullptr;
  }

  std::unique_ptr<work::Session> session_;
};

TEST_F(NewItemForm, DefaultsFillOnlyWhatIsEmpty) {
  struct Case {
    const char* current;
    const char* project;
    const char* priority;
    const char* want_project;
    const char* want_priority;
  } cases[] = {
      {"DEF", "", "", "DEF", "none"},
      {"", "", "", "ABC", "none"},
      {"DEF", "ABC", "high", "ABC", "high"},
  };
  for (const Case& c : cases) {
    work::NewItem item{.Project = c.project, .Priority = c.priority};
    auto built = Build(item, c.current);
    ASSERT_TRUE(built);
    EXPECT_EQ(item.Project, c.want_project) << c.current << "/" << c.project;
    EXPECT_EQ(item.Priority, c.want_priority);
    EXPECT_TRUE(built->Confirmed);
  }
}

TEST_F(NewItemForm, ProjectOwnerAndPriorityOptions) {
  work::NewItem item;
  auto built = Build(item);
  Driver d{*built};
  EXPECT_EQ(d.Options(0, 0), (std::vector<Option>{{"ABC · Alpha", "ABC"}, {"DEF · Delta", "DEF"}}));
  EXPECT_EQ(d.Options(2, 0), (std::vector<Option>{
                                 {"Nobody", ""}, {"Me", "me"}, {"Ada Lovelace", "ADA"}, {"Grace Hopper", "GH"}}))
      << "the signed-in user is only Me";
  EXPECT_EQ(d.Options(2, 1), (std::vector<Option>{{"none", "none"},
                                                  {"low", "low"},
                                                  {"medium", "medium"},
                                                  {"high", "high"},
                                                  {"urgent", "urgent"}}));
  EXPECT_EQ(item.Owner, "") << "Nobody leaves the owner empty";
}

TEST_F(NewItemForm, AnotherProjectReplacesTheTypesAndLabels) {
  work::NewItem item{.Labels = {"ws", "alpha"}};
  auto built = Build(item);
  Driver d{*built};
  d.Start();
  EXPECT_EQ(d.Labels(1, 0), (std::vector<std::string>{"Task", "Bug"}));
  EXPECT_EQ(d.Labels(2, 3), (std::vector<std::string>{"ws", "alpha"}));
  EXPECT_EQ(item.Type, "TASK");
  d.Key("down");
  EXPECT_EQ(item.Project, "DEF");
  EXPECT_EQ(d.Options(1, 0), (std::vector<Option>{{"Story", "STORY"}}));
  EXPECT_EQ(d.Labels(2, 3), (std::vector<std::string>{"ws", "delta"}));
  EXPECT_EQ(item.Type, "STORY");
  EXPECT_EQ(item.Labels, (std::vector<std::string>{"ws"})) << "the other project's label is dropped";
}

TEST_F(NewItemForm, APresetProjectInOtherLetterCaseGetsNoTypesOrLabels) {
  work::NewItem item{.Project = "abc", .Type = "BUG"};
  auto built = Build(item);
  Driver d{*built};
  d.Start();
  EXPECT_TRUE(d.Options(1, 0).empty());
  EXPECT_TRUE(d.Options(2, 3).empty());
  EXPECT_EQ(item.Type, "BUG");
  EXPECT_TRUE(Sent("GET", "/v1/ws/acme/projects/1/types").empty());
}

TEST_F(NewItemForm, FailedTypeAndLabelRequestsOfferNothingQuietly) {
  service.On("GET", "/v1/ws/acme/projects/1/types", Reply::Json(500, R"({"code":"boom","message":"down"})"));
  service.On("GET", "/v1/ws/acme/labels", Reply::Json(500, R"({"code":"boom","message":"down"})"));
  work::NewItem item;
  auto built = Build(item);
  Driver d{*built};
  d.Start();
  d.Key("enter");
  EXPECT_TRUE(d.Options(1, 0).empty());
  EXPECT_FALSE(d.Shows("down")) << d.Screen();
}

TEST_F(NewItemForm, TitleAndDueDateChecks) {
  work::NewItem item;
  auto built = Build(item);
  Driver d{*built};
  d.Start();
  d.Key("enter");  // to the type
  d.Key("enter");  // to the title
  d.Type("   ");
  d.Key("enter");
  EXPECT_EQ(built->Form->CurrentField(), 1u);
  EXPECT_TRUE(d.Shows("required")) << d.Screen();
  d.Type("Fix it");
  EXPECT_EQ(item.Title, "   Fix it");
  d.Key("enter");
  d.Key("tab");  // past the description
  ASSERT_EQ(built->Form->CurrentGroup(), 2u);
  d.Key("enter");
  d.Key("enter");  // to the due date
  d.Type("notadate");
  d.Key("enter");
  EXPECT_EQ(built->Form->CurrentField(), 2u);
  EXPECT_TRUE(d.Shows("notadate is not a date (YYYY-MM-DD, today, tomorrow)")) << d.Screen();
  d.Key("ctrl+u");
  d.Type("tomorrow");
  d.Key("enter");
  EXPECT_EQ(built->Form->CurrentField(), 3u);
  EXPECT_EQ(item.Due, "tomorrow") << "kept as typed";
}

TEST_F(NewItemForm, TheLastQuestionNamesTheProjectAndTitleInTheUsersLanguage) {
  struct Case {
    const char* lang;
    const char* question;
    const char* yes;
    const char* no;
  } cases[] = {
      {"en", "Create in ABC: Fix it?", "Create", "Cancel"},
      {"tr", "ABC projesinde oluşturulsun mu: Fix it?", "Oluştur", "Vazgeç"},
  };
  for (const Case& c : cases) {
    work::NewItem item{.Title = "Fix"};
    auto built = Build(item);
    i18n::Use(c.lang);
    built = New(Bg(), *session_, item).value();
    Driver d{*built};
    d.Start();
    d.Key("enter");
    d.Key("enter");
    d.Type(" it");
    for (int i = 0; i < 6; ++i) d.Key("tab");
    ASSERT_EQ(built->Form->CurrentGroup(), 3u) << d.Screen();
    EXPECT_TRUE(d.Shows(c.question)) << d.Screen();
    EXPECT_TRUE(d.Shows(c.yes));
    EXPECT_TRUE(d.Shows(c.no));
    d.Key("right");
    EXPECT_FALSE(built->Confirmed);
    d.Key("enter");
    EXPECT_EQ(built->Form->State(), term::FormState::kSubmitted);
    i18n::Use("en");
  }
}

TEST_F(NewItemForm, NoProjectsFailsWithTheCatalogueText) {
  service.On("GET", "/v1/ws/acme/projects", Reply::Json(200, R"({"projects":[]})"));
  auto s = Connected();
  work::NewItem item;
  auto built = New(Bg(), *s, item);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().Text(), "you can see no projects in this workspace");
}

TEST_F(NewItemForm, AFailedProjectOrMemberRequestComesBackUnchanged) {
  for (const char* path : {"/v1/ws/acme/projects", "/v1/ws/acme/members"}) {
    SCOPED_TRACE(path);
    Routes();
    service.On("GET", path, Reply::Json(500, R"({"code":"boom","message":"down"})"));
    auto s = Connected();
    work::NewItem item;
    auto built = New(Bg(), *s, item);
    ASSERT_FALSE(built);
    auto direct = std::string(path).ends_with("projects") ? s->Projects(Bg()).error() : s->Members(Bg()).error();
    EXPECT_EQ(built.error().Text(), direct.Text());
    EXPECT_TRUE(item.Project.empty()) << "nothing is filled in";
  }
}

// The option requests run on threads the loop does not wait for. A form
// dropped while one is waiting on the service cancels it and waits for it,
// so the caller may drop the session right after; one that starts after the
// form has gone does not reach the session at all.
TEST_F(NewItemForm, DroppingTheFormEndsItsOptionRequestsFirst) {
  work::NewItem item;
  auto built = Build(item);
  ASSERT_TRUE(built);
  Reply stalled = Reply::Json(200, "{}");
  stalled.stall = true;
  service.On("GET", "/v1/ws/acme/projects/1/types", stalled);

  const std::size_t before = service.Requests().size();
  term::Cmd first = built->Form->Init();
  ASSERT_FALSE(first.Tasks().empty());
  std::vector<term::Task> tasks(first.Tasks().begin(), first.Tasks().end());
  std::atomic<int> done = 0;
  std::vector<std::thread> running;
  for (auto& t : tasks) running.emplace_back([&done, t] { t(); ++done; });
  // Every option request has arrived: the types' one, which stalls, and
  // those of every other task, which then ends. A request cut off by the
  // drop while on its way could otherwise arrive after the count below,
  // and pass for one made once the form had gone. A task may ask more than
  // once (the labels of the workspace and of the project), so no count of
  // requests says that the types' one is among them.
  auto types_asked = [&] {
    const auto requests = service.Requests();
    return std::ranges::any_of(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end(),
                               [](const auto& r) { return r.path.ends_with("/types"); });
  };
  EXPECT_TRUE(testing::Eventually(
      [&] { return types_asked() && done == static_cast<int>(tasks.size()) - 1; }))
      << done << " of " << tasks.size() << " tasks ended";
  EXPECT_TRUE(types_asked());

  const auto start = std::chrono::steady_clock::now();
  built.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  session_.reset();
  for (auto& t : running) t.join();
  EXPECT_EQ(done, static_cast<int>(tasks.size()));

  // A task that only starts now finds the form gone and asks nothing.
  const auto asked = service.Requests().size();
  for (auto& t : tasks) t();
  EXPECT_EQ(service.Requests().size(), asked);
}

}  // namespace
}  // namespace tavro::form
