// Item operations: the exact requests they send, the order in which the
// names of a new item are resolved, and what a failure leaves behind.
#include "api/gen/core.h"
#include "tests/support/work_session.h"

namespace tavro::work {
namespace {

using testing::RecordedRequest;
using testing::Reply;
using testing::WorkSessionTest;

using testing::Bg;

// Project ABC (id 1) has an inactive type OLD and an active type EPIC whose initialStateId is 0.
// Project DEF (id 2) has only an inactive type. There is one active member. Workspace labels
// include an inactive one and a group, and project 1 adds Frontend. Item ABC-7 has id 77, and
// creating an item answers 201 with ABC-50.
class Items : public WorkSessionTest {
 protected:
  void SetUp() override {
    WorkSessionTest::SetUp();
    service.On("GET", "/v1/ws/acme/projects", Reply::Json(200, R"({"projects":[
      {"id":1,"code":"ABC"},{"id":2,"code":"DEF"}]})"));
    service.On("GET", "/v1/ws/acme/projects/1/types", Reply::Json(200, R"({"types":[
      {"id":10,"code":"OLD","isActive":false,"initialStateId":100},
      {"id":11,"code":"TASK","isActive":true,"initialStateId":101},
      {"id":12,"code":"BUG","isActive":true,"initialStateId":102},
      {"id":13,"code":"EPIC","isActive":true,"initialStateId":0}]})"));
    service.On("GET", "/v1/ws/acme/projects/2/types", Reply::Json(200, R"({"types":[
      {"id":20,"code":"OLD","isActive":false,"initialStateId":200}]})"));
    service.On("GET", "/v1/ws/acme/members", Reply::Json(200, R"({"members":[
      {"userId":5,"userCode":"ADA","fullname":"Ada Lovelace","status":"active"}]})"));
    service.On("GET", "/v1/ws/acme/labels", Reply::Json(200, R"({"labels":[
      {"id":30,"name":"Backend","isActive":true},{"id":31,"name":"Old","isActive":false},
      {"id":32,"name":"Area","isActive":true,"isGroup":true}]})"));
    service.On("GET", "/v1/ws/acme/projects/1/labels", Reply::Json(200, R"({"labels":[
      {"id":33,"name":"Frontend","isActive":true}]})"));
    service.On("GET", "/v1/ws/acme/items/ABC-7", Reply::Json(200, R"({"id":77,"code":"ABC-7"})"));
    service.On("POST", "/v1/ws/acme/projects/1/items",
               Reply::Json(201, R"({"id":500,"code":"ABC-50"})"));
  }

  // The one request the service saw with this method and path.
  RecordedRequest Only(std::string_view method, std::string_view path) {
    // On any count other than one this flags a failure, yet it still returns an empty
    // RecordedRequest when nothing was sent, so the caller can go on.
    auto sent = Sent(method, path);
    EXPECT_EQ(sent.size(), 1u) << method << " " << path;
    return sent.empty() ? RecordedRequest{} : sent[0];
  }
};

// --- create -------------------------------------------------------------------

TEST_F(Items, CreateWithOnlyATitle) {
  // With no project or type given, Create uses the current project ABC (id 1) and its first active
  // type TASK (id 11), whose initial state 101 becomes stateId. The title " \tFix it\n" is trimmed
  // to "Fix it".
  auto s = Connected();
  auto item = s->Create(Bg(), NewItem{.Title = " \tFix it\n"});
  ASSERT_TRUE(item) << item.error().Text();
  EXPECT_EQ(item->Code, "ABC-50");
  auto req = Only("POST", "/v1/ws/acme/projects/1/items");
  // The target equals the bare path, so without labels no query string is added.
  EXPECT_EQ(req.target, "/v1/ws/acme/projects/1/items") << "no labels, no query";
  // Every unset field is sent as an explicit null, attr as an empty object and priority as "none".
  EXPECT_EQ(
      req.body,
      R"({"attr":{},"cycleId":null,"description":"","due":null,"estimate":null,"extRef":null,)"
      R"("ownerId":null,"parentId":null,"priority":"none","requesterId":null,"start":null,)"
      R"("stateId":101,"title":"Fix it","typeId":11})");
}

TEST_F(Items, CreateWithEveryField) {
  auto s = Connected();
  // Each name is matched without regard to case. "abc" gives project 1, "bug" gives type 12 with
  // initial state 102, "lovelace" gives member 5, and "abc-7" is fetched as ABC-7, which gives id
  // 77.
  auto item = s->Create(Bg(), NewItem{.Project = "abc",
                                      .Type = "bug",
                                      .Title = "Crash",
                                      .Description = "  keeps\nits blanks  ",
                                      .Priority = "high",
                                      .Owner = "lovelace",
                                      .Labels = {"frontend", "BACKEND", "Frontend"},
                                      .Due = "2024-05-01",
                                      .Parent = "abc-7"});
  ASSERT_TRUE(item) << item.error().Text();
  auto req = Only("POST", "/v1/ws/acme/projects/1/items");
  // Labels travel as repeated labelIds query parameters in the given order, with duplicates kept:
  // "frontend" gives project label 33, "BACKEND" gives workspace label 30, and "Frontend" gives 33
  // again.
  EXPECT_EQ(req.target, "/v1/ws/acme/projects/1/items?labelIds=33&labelIds=30&labelIds=33");
  // The description is sent as typed, blanks and line break included, unlike the title, which is
  // trimmed.
  EXPECT_EQ(req.body,
            R"({"attr":{},"cycleId":null,"description":"  keeps\nits blanks  ","due":"2024-05-01",)"
            R"("estimate":null,"extRef":null,"ownerId":5,"parentId":77,"priority":"high",)"
            R"("requesterId":null,"start":null,"stateId":102,"title":"Crash","typeId":12})");
  // The parent is looked up by exactly one GET on its upper-cased code.
  Only("GET", "/v1/ws/acme/items/ABC-7");
}

// Each case makes two or more steps fail, and the message must come from the earliest one. The
// cases fix this order: project, active types, type and its initial state, owner, then due date,
// then parent, then labels. Requests for the later steps are never sent.
TEST_F(Items, TheFirstFailingStepOfCreateDecides) {
  struct Case {
    const char* name;
    NewItem item;
    std::string error;
    // GET paths whose absence proves that resolution stopped at the failing step.
    std::vector<std::string> not_asked;  // paths that must not have been requested
  } cases[] = {
      {"unknown project",
       {.Project = "zz", .Type = "nope"},
       "no project zz (projects: ABC, DEF)",
       {}},
      {"no active types",
       {.Project = "def", .Owner = "nobody"},
       "project DEF has no active types",
       {}},
      {"unknown type",
       {.Type = "old", .Owner = "nobody"},
       "no type old (types: TASK, BUG, EPIC)",
       {"/v1/ws/acme/members"}},
      {"type without initial state",
       {.Type = "epic", .Owner = "nobody"},
       "project ABC has no initial state",
       {"/v1/ws/acme/members"}},
      {"owner before labels",
       {.Owner = "nobody", .Labels = {"nope"}},
       "nobody matches nobody",
       {"/v1/ws/acme/labels"}},
      {"date before parent",
       {.Due = "tomorow", .Parent = "zz-1"},
       "tomorow is not a date (YYYY-MM-DD, today, tomorrow)",
       {"/v1/ws/acme/items/ZZ-1"}},
      {"unknown parent",
       {.Labels = {"nope"}, .Parent = "zz-1"},
       "404 not_found: no item",
       {"/v1/ws/acme/labels"}},
      {"inactive label",
       {.Labels = {"backend", "old"}},
       "no label old (labels: Backend, Frontend)",
       {}},
      {"label group", {.Labels = {"area"}}, "no label area (labels: Backend, Frontend)", {}},
  };
  // ZZ-1 answers 404, so the parent lookup fails with the service's code and message.
  service.On("GET", "/v1/ws/acme/items/ZZ-1",
             Reply::Json(404, R"({"code":"not_found","message":"no item"})"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no recorded requests and a newly connected session, so the not_asked
    // checks see only this case's traffic.
    service.ClearRequests();
    auto s = Connected();
    auto item = s->Create(Bg(), c.item);
    ASSERT_FALSE(item);
    EXPECT_EQ(item.error().Text(), c.error);
    // No case may reach the create request.
    EXPECT_TRUE(Sent("POST", "/v1/ws/acme/projects/1/items").empty());
    for (const auto& path : c.not_asked) EXPECT_TRUE(Sent("GET", path).empty()) << path;
  }
}

// A success whose body lacks the item's code is refused. The message names the status and content
// type rather than a missing field.
TEST_F(Items, CreateFailsOnASuccessWithoutTheCreatedItem) {
  auto s = Connected();
  service.On("POST", "/v1/ws/acme/projects/1/items", Reply::Json(200, R"({"id":500})"));
  auto item = s->Create(Bg(), NewItem{.Title = "x"});
  ASSERT_FALSE(item);
  EXPECT_EQ(item.error().Text(),
            "unexpected answer from the service: 200 OK with content type \"application/json\"");
}

// --- one item -------------------------------------------------------------------

TEST_F(Items, CodesAreUpperCasedInThePath) {
  auto s = Connected();
  // Item codes are upper-cased before they go into the path, non-ASCII letters included: "çay-1"
  // is requested as ÇAY-1.
  service.On("GET", "/v1/ws/acme/items/ÇAY-1", Reply::Json(200, R"({"code":"ÇAY-1"})"));
  service.On("PATCH", "/v1/ws/acme/items/ABC-7", Reply::Json(200, R"({"code":"ABC-7"})"));
  service.On("GET", "/v1/ws/acme/items/ABC-7/comments",
             Reply::Json(200, R"({"comments":[{"body":"a"},{"body":"b"}]})"));
  service.On("POST", "/v1/ws/acme/items/ABC-7/comments", Reply::Json(201, R"({"comments":[]})"));

  EXPECT_TRUE(s->Item(Bg(), "çay-1"));
  // The typed patch sends only the fields that are set, here just the title.
  EXPECT_TRUE(s->Patch(Bg(), "abc-7", api::ItemPatch{.Title = std::string("New")}));
  // PatchRaw sends the given pairs as a JSON object and keeps an explicit null, which the typed
  // patch would leave out.
  EXPECT_TRUE(s->PatchRaw(Bg(), "Abc-7", {{"ownerId", nullptr}, {"priority", "high"}}));
  auto comments = s->Comments(Bg(), "abc-7");
  ASSERT_TRUE(comments);
  ASSERT_EQ(comments->size(), 2u);
  EXPECT_EQ((*comments)[1].Body, "b");
  EXPECT_TRUE(s->Comment(Bg(), "abc-7", "  looks good\n"));

  auto patches = Sent("PATCH", "/v1/ws/acme/items/ABC-7");
  ASSERT_EQ(patches.size(), 2u);
  EXPECT_EQ(patches[0].body, R"({"title":"New"})");
  EXPECT_EQ(patches[1].body, R"({"ownerId":null,"priority":"high"})");
  EXPECT_EQ(patches[1].Header("Content-Type"), "application/json");
  // The comment text is sent untrimmed, with parentId null.
  EXPECT_EQ(Only("POST", "/v1/ws/acme/items/ABC-7/comments").body,
            R"({"body":"  looks good\n","parentId":null})");
}

// Comment succeeds on a 204 with no body. A 422 error body becomes "status code: message".
TEST_F(Items, CommentFailsOnlyThroughTheStatus) {
  auto s = Connected();
  service.On("POST", "/v1/ws/acme/items/ABC-7/comments", Reply{.status = 204});
  EXPECT_TRUE(s->Comment(Bg(), "ABC-7", "x"));
  service.On("POST", "/v1/ws/acme/items/ABC-7/comments",
             Reply::Json(422, R"({"code":"empty","message":"no text"})"));
  auto st = s->Comment(Bg(), "ABC-7", "");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "422 empty: no text");
}

// A 200 answer in HTML, such as a sign-in page, is a failure because the item must be JSON. The
// message quotes the content type.
TEST_F(Items, AnItemAnsweredAsHTMLIsAFailure) {
  auto s = Connected();
  service.On(
      "GET", "/v1/ws/acme/items/ABC-7",
      Reply{.status = 200, .headers = {{"Content-Type", "text/html"}}, .body = "<p>sign in</p>"});
  auto item = s->Item(Bg(), "ABC-7");
  ASSERT_FALSE(item);
  EXPECT_EQ(item.error().Text(),
            "unexpected answer from the service: 200 OK with content type \"text/html\"");
}

// --- query --------------------------------------------------------------------

TEST_F(Items, QuerySendsTheWholeWorkspaceUnlessAProjectIsGiven) {
  auto s = Connected();  // the current project is ABC
  service.On("POST", "/v1/ws/acme/items/query", Reply::Json(200, R"({"diags":[
    {"code":"bad","severity":"error","pos":{"start":1,"end":3}}],"items":[{"code":"ABC-1"}]})"));
  // An empty project argument queries the whole workspace (projectId null) even though a current
  // project exists. The limit is passed through, and sorting is fixed to updated, descending.
  auto out = s->Query(Bg(), "owner:@me -category:done", "", 50);
  ASSERT_TRUE(out);
  // Diagnostics of any severity stay in the result instead of turning the call into an error.
  ASSERT_EQ(out->Diags.size(), 1u) << "diagnostics are the caller's";
  EXPECT_EQ(out->Diags[0].Severity, "error");
  EXPECT_EQ(out->Items[0].Code, "ABC-1");
  // A project code given here is resolved case-insensitively, so "abc" becomes projectId 1.
  ASSERT_TRUE(s->Query(Bg(), "", "abc", 200));
  auto sent = Sent("POST", "/v1/ws/acme/items/query");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(
      sent[0].body,
      R"({"group":"none","limit":50,"offset":0,"projectId":null,"query":"owner:@me -category:done",)"
      R"("sort":[{"desc":true,"field":"updated"}],"subGroup":"none"})");
  EXPECT_EQ(sent[1].body, R"({"group":"none","limit":200,"offset":0,"projectId":1,"query":"",)"
                          R"("sort":[{"desc":true,"field":"updated"}],"subGroup":"none"})");
}

TEST_F(Items, QueryWithAnUnknownProjectSendsNothing) {
  auto s = Connected();
  // The project is resolved before sending, so an unknown code fails with the project list and no
  // query is posted.
  auto out = s->Query(Bg(), "x", "zz", 50);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().Text(), "no project zz (projects: ABC, DEF)");
  EXPECT_TRUE(Sent("POST", "/v1/ws/acme/items/query").empty());
}

// --- captures and links ---------------------------------------------------------

TEST_F(Items, CaptureSendsTheTextsUnchanged) {
  auto s = Connected();
  service.On("POST", "/v1/ws/acme/inbox", Reply::Json(201, R"({"id":9,"title":"Idea"})"));
  // Title and description go out exactly as given, surrounding blanks included.
  auto c = s->Capture(Bg(), " Idea ", "", "cli");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Id, 9);
  EXPECT_EQ(Only("POST", "/v1/ws/acme/inbox").body,
            R"({"description":"","source":"cli","title":" Idea "})");
}

TEST_F(Items, CaptureLinkSendsAnEmptyTagListAndTheProject) {
  auto s = Connected();
  service.On("POST", "/v1/ws/acme/links",
             Reply::Json(200, R"({"created":true,"link":{"id":4,"url":"https://x.org"}})"));
  // An empty project gives projectId null and an empty tag list is sent as [], not null.
  auto saved = s->CaptureLink(Bg(), "https://x.org", "", "", "", {});
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->Created);
  EXPECT_EQ(saved->Link.Id, 4);
  // "def" resolves to project 2, and tags keep their order.
  ASSERT_TRUE(s->CaptureLink(Bg(), "https://y.org", "def", "Y", "why", {"a", "b"}));
  auto sent = Sent("POST", "/v1/ws/acme/links");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body,
            R"({"description":"","projectId":null,"tags":[],"title":"","url":"https://x.org"})");
  EXPECT_EQ(
      sent[1].body,
      R"({"description":"why","projectId":2,"tags":["a","b"],"title":"Y","url":"https://y.org"})");
}

// --- templates ----------------------------------------------------------------

class Templates : public Items {
 protected:
  void SetUp() override {
    Items::SetUp();
    // Among the templates, RELEASE is inactive and ONBOARD uses TASK (initial state 101). SPIKE
    // uses EPIC, whose initial state is 0, and GONE uses type 99, which is not among project 1's
    // types.
    service.On("GET", "/v1/ws/acme/projects/1/item-templates", Reply::Json(200, R"({"templates":[
      {"id":1,"code":"RELEASE","isActive":false,"typeId":11},
      {"id":2,"code":"ONBOARD","isActive":true,"typeId":11},
      {"id":3,"code":"SPIKE","isActive":true,"typeId":13},
      {"id":4,"code":"GONE","isActive":true,"typeId":99}]})"));
    service.On("POST", "/v1/ws/acme/projects/1/items/from-template",
               Reply::Json(201, R"({"code":"ABC-60"})"));
  }
};

TEST_F(Templates, OnlyActiveTemplatesAreListed) {
  auto s = Connected();
  // An empty project means the current one. Inactive templates are dropped and the service's order
  // is kept, leaving 3 of the 4.
  auto list = s->Templates(Bg(), "");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].Code, "ONBOARD");
}

TEST_F(Templates, FromTemplateSendsTheTypesInitialState) {
  auto s = Connected();
  // "onboard" matches template 2, whose type 11 supplies stateId 101. "ada" matches member 5 by
  // user code and "abc-7" matches parent 77.
  auto item = s->FromTemplate(Bg(), "abc", "onboard", "ada", "abc-7");
  ASSERT_TRUE(item) << item.error().Text();
  EXPECT_EQ(item->Code, "ABC-60");
  EXPECT_EQ(Only("POST", "/v1/ws/acme/projects/1/items/from-template").body,
            R"({"cycleId":null,"ownerId":5,"parentId":77,"stateId":101,"templateId":2})");
  // An empty project, owner and parent mean the current project, a null owner and a null parent.
  // The template code is matched in any case.
  ASSERT_TRUE(s->FromTemplate(Bg(), "", "ONBOARD", "", ""));
  EXPECT_EQ(Sent("POST", "/v1/ws/acme/projects/1/items/from-template")[1].body,
            R"({"cycleId":null,"ownerId":null,"parentId":null,"stateId":101,"templateId":2})");
}

// An inactive template counts as unknown, and the list offers only active templates, GONE
// included. A template whose type has no initial state, or whose type is not among the active
// ones, fails the same way. Every refusal comes before the POST.
TEST_F(Templates, FromTemplateRefusals) {
  auto s = Connected();
  struct Case {
    const char* code;
    const char* error;
  } cases[] = {
      {"release", "no item template release (templates: ONBOARD, SPIKE, GONE)"},
      {"spike", "project ABC has no initial state"},  // its type has none
      {"gone", "project ABC has no initial state"},   // its type is not among the active ones
  };
  for (const auto& c : cases) {
    auto item = s->FromTemplate(Bg(), "", c.code, "", "");
    ASSERT_FALSE(item) << c.code;
    EXPECT_EQ(item.error().Text(), c.error);
  }
  EXPECT_TRUE(Sent("POST", "/v1/ws/acme/projects/1/items/from-template").empty());
}

TEST(TemplateName, PrefersTheNameInTheCurrentLanguage) {
  // Builds a template whose plain Name is "Plain", so any fallback is visible.
  auto with = [](json::Value i18n) {
    api::ItemTemplate t;
    t.Name = "Plain";
    t.I18n = std::move(i18n);
    return t;
  };
  using Obj = json::Value::Object;
  struct Case {
    const char* lang;
    json::Value i18n;
    const char* name;
  } cases[] = {
      {"tr", Obj{{"name", Obj{{"en", "English"}, {"tr", "Türkçe"}}}}, "Türkçe"},
      {"en", Obj{{"name", Obj{{"en", "English"}, {"tr", "Türkçe"}}}}, "English"},
      {"tr", Obj{{"name", Obj{{"en", "English"}, {"tr", ""}}}}, "Plain"},
      {"tr", Obj{{"name", Obj{{"en", "English"}}}}, "Plain"},
      {"en", Obj{{"name", "English"}}, "Plain"},
      {"en", Obj{{"name", Obj{{"en", 3}}}}, "Plain"},
      {"en", json::Value(), "Plain"},
      {"en", json::Value::Array{}, "Plain"},
  };
  for (const auto& c : cases) {
    i18n::Use(c.lang);
    EXPECT_EQ(TemplateName(with(c.i18n)), c.name) << c.lang;
  }
  // The language set by i18n::Use outlives the test, so it is reset for the tests that follow.
  i18n::Use("en");
}

// --- items from free text -------------------------------------------------------

TEST_F(Items, FromTextNeedsAnInitialStateBeforeSending) {
  auto s = Connected();
  // No state is marked initial, so FromText must fail before posting the text.
  service.On("GET", "/v1/ws/acme/projects/1/states",
             Reply::Json(200, R"({"states":[{"id":1,"isInitial":false}]})"));
  auto drafts = s->FromText(Bg(), "", "fix login; add logout");
  ASSERT_FALSE(drafts);
  EXPECT_EQ(drafts.error().Text(), "project ABC has no initial state");
  EXPECT_TRUE(Sent("POST", "/v1/ws/acme/items/from-text").empty());
}

TEST_F(Items, FromTextReturnsTheProposalsTheInitialStateAndTheProject) {
  auto s = Connected();
  // The first state with isInitial true is chosen: 2, not 3.
  service.On(
      "GET", "/v1/ws/acme/projects/1/states",
      Reply::Json(200,
                  R"({"states":[{"id":1},{"id":2,"isInitial":true},{"id":3,"isInitial":true}]})"));
  service.On("POST", "/v1/ws/acme/items/from-text",
             Reply::Json(200, R"({"items":[{"title":"Fix login"},{"title":"Add logout"}]})"));
  auto drafts = s->FromText(Bg(), "", "fix login; add logout");
  ASSERT_TRUE(drafts) << drafts.error().Text();
  ASSERT_EQ(drafts->Items.size(), 2u);
  EXPECT_EQ(drafts->Items[1].Title, "Add logout");
  EXPECT_EQ(drafts->InitialStateId, 2);
  EXPECT_EQ(drafts->Project.Code, "ABC");
  // Only the project id and the text are sent. The initial state and the project come back
  // alongside the proposals.
  EXPECT_EQ(Only("POST", "/v1/ws/acme/items/from-text").body,
            R"({"projectId":1,"text":"fix login; add logout"})");
}

// CreateDraft posts the item without labels in the query, then PUTs each label in turn. The first
// failing PUT (31, answered 409) ends the call with that error, so 33 is never sent. The item
// already created is still handed back through the out pointer.
TEST_F(Items, CreateDraftFailingOnALabelKeepsTheItem) {
  auto s = Connected();
  service.On("PUT", "/v1/ws/acme/items/ABC-50/labels/30", Reply::Json(200, R"({"code":"ABC-50"})"));
  service.On("PUT", "/v1/ws/acme/items/ABC-50/labels/31",
             Reply::Json(409, R"({"code":"exclusive","message":"taken"})"));
  api::ItemDraft draft{.Description = "d",
                       .Due = Date{2024, 6, 1},
                       .Estimate = std::string("3"),
                       .LabelIds = {30, 31, 33},
                       .OwnerId = 5,
                       .Priority = std::string("low"),
                       .Title = "Fix login",
                       .TypeId = 12};
  api::Project project;
  project.Id = 1;
  std::optional<api::Item> created;
  // The state id 7 passed here becomes stateId, and the draft's fields fill the body.
  auto item = s->CreateDraft(Bg(), project, 7, draft, &created);
  ASSERT_FALSE(item);
  EXPECT_EQ(item.error().Text(), "409 exclusive: taken");
  ASSERT_TRUE(created);
  EXPECT_EQ(created->Code, "ABC-50");

  auto req = Only("POST", "/v1/ws/acme/projects/1/items");
  EXPECT_EQ(req.target, "/v1/ws/acme/projects/1/items");
  EXPECT_EQ(
      req.body,
      R"({"attr":{},"cycleId":null,"description":"d","due":"2024-06-01","estimate":"3","extRef":null,)"
      R"("ownerId":5,"parentId":null,"priority":"low","requesterId":null,"start":null,)"
      R"("stateId":7,"title":"Fix login","typeId":12})");
  Only("PUT", "/v1/ws/acme/items/ABC-50/labels/30");
  Only("PUT", "/v1/ws/acme/items/ABC-50/labels/31");
  EXPECT_TRUE(Sent("PUT", "/v1/ws/acme/items/ABC-50/labels/33").empty());
}

// The result is the item from the create answer (id 500, empty title), not the label reply with
// its changed title.
TEST_F(Items, CreateDraftReturnsTheItemAsCreated) {
  auto s = Connected();
  service.On("PUT", "/v1/ws/acme/items/ABC-50/labels/30",
             Reply::Json(200, R"({"code":"ABC-50","title":"changed"})"));
  api::Project project;
  project.Id = 1;
  // Without an out pointer the call still succeeds when every label PUT succeeds.
  auto item = s->CreateDraft(Bg(), project, 7, api::ItemDraft{.LabelIds = {30}, .Title = "t"});
  ASSERT_TRUE(item) << item.error().Text();
  EXPECT_EQ(item->Id, 500);
  EXPECT_EQ(item->Title, "");
}

}  // namespace
}  // namespace tavro::work
