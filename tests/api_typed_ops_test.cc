// The typed operations against a real loopback service: the exact request
// each one sends (bodies written out by hand, not by the encoder), and the
// decoding of answers by status and content type.
#include <gtest/gtest.h>

#include <functional>

#include "api/gen/client.h"
#include "api/gen/core.h"
#include "http/curl_doer.h"
#include "tests/support/fake_service.h"

namespace tavro::api {
namespace {

using testing::FakeService;
using testing::Reply;

// Each test gets its own FakeService and a client aimed at its URL with a 30-second HTTP client.
// The fallback answers every request with 200 and "{}", so each typed call in this file can
// succeed and only what it sent is checked.
class TypedOps : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = NewClientWithResponses(svc.URL(),
                                    {WithHTTPClient(http::NewHTTPClient(std::chrono::seconds(30)))});
    // ASSERT inside SetUp ends the test before the body runs, so the body never uses an unset
    // client.
    ASSERT_TRUE(c) << c.error().Text();
    client = std::move(*c);
    svc.Fallback([](const testing::RecordedRequest&) { return Reply::Json(200, "{}"); });
  }

  FakeService svc;
  ClientWithResponses client;
  Context ctx = Context::Background();
};

// A table row. `call` erases the operation's response type into a Status, so rows for different
// operations fit one vector. `target` is the path plus any query string, exactly as the service
// records it.
struct RequestCase {
  const char* name;
  std::function<Status(const ClientWithResponses&, const Context&)> call;
  const char* method;
  const char* target;
  std::optional<std::string> body;  // nothing: no body and no Content-Type
};

// Reduces a Result<R> to a Status by keeping only its error. The decoded response is dropped
// because these rows check only the request.
template <class R>
Status Done(const Result<R>& r) {
  if (!r) return std::unexpected(r.error());
  return {};
}

std::vector<RequestCase> RequestCases() {
  std::vector<RequestCase> cases;
  // `call` is captured by value into the stored closure, so each row stays callable after
  // RequestCases returns. Rows that send nothing leave `body` at nullopt.
  auto add = [&](const char* name, auto call, const char* method, const char* target,
                 std::optional<std::string> body = std::nullopt) {
    cases.push_back({name,
                     [call](const ClientWithResponses& c, const Context& ctx) {
                       return Done(call(c, ctx));
                     },
                     method, target, std::move(body)});
  };
  // Hand-written bodies below list members in alphabetical order of their JSON names. The
  // comparison is byte-exact, so any change in member order, spacing or escaping fails the row.
  add("WsCliConfig", [](auto& c, auto& ctx) { return c.WsCliConfigWithResponse(ctx); }, "GET",
      "/v1/cli");
  add("WsCliToken",
      [](auto& c, auto& ctx) {
        return c.WsCliTokenWithResponse(ctx, CLITokenIn{.Code = "abc", .Verifier = "v-1"});
      },
      "POST", "/v1/cli/token", R"({"code":"abc","verifier":"v-1"})");
  add("WsGet", [](auto& c, auto& ctx) { return c.WsGetWithResponse(ctx, "acme"); }, "GET",
      "/v1/ws/acme");
  add("PmAgentRunClaim",
      [](auto& c, auto& ctx) {
        return c.PmAgentRunClaimWithResponse(ctx, "acme", {.Host = "box-1"});
      },
      "POST", "/v1/ws/acme/agents/runner/claim", R"({"host":"box-1"})");
  // `Error` is never set, yet the expected body carries "error":"". An unset plain string member
  // is still written, as an empty string.
  add("PmAgentRunFinish",
      [](auto& c, auto& ctx) {
        AgentFinish f;
        f.Cost = "0.12";
        f.InputTokens = 10;
        f.OutputTokens = 20;
        f.Result = "ok";
        f.Status = "done";
        return c.PmAgentRunFinishWithResponse(ctx, "acme", 7, f);
      },
      "POST", "/v1/ws/acme/agents/runs/7/finish",
      R"({"cost":"0.12","error":"","inputTokens":10,"outputTokens":20,"result":"ok","status":"done"})");
  add("PmAgentRunSteps",
      [](auto& c, auto& ctx) {
        PmAgentRunStepsJSONRequestBody b;
        // fill() gives the list to append to. The expected body then carries a one-element "steps"
        // array.
        b.Steps.fill().push_back(AgentStepIn{.Body = "ls -l", .Kind = "tool", .Name = "bash"});
        return c.PmAgentRunStepsWithResponse(ctx, "acme", 7, b);
      },
      "POST", "/v1/ws/acme/agents/runs/7/steps",
      R"({"steps":[{"body":"ls -l","kind":"tool","name":"bash"}]})");
  add("PmCaptureCreate",
      [](auto& c, auto& ctx) {
        return c.PmCaptureCreateWithResponse(
            ctx, "acme", NewCaptureIn{.Description = "d", .Source = "cli", .Title = "t"});
      },
      "POST", "/v1/ws/acme/inbox", R"({"description":"d","source":"cli","title":"t"})");
  add("PmItemsFromText",
      [](auto& c, auto& ctx) {
        return c.PmItemsFromTextWithResponse(ctx, "acme",
                                             {.ProjectId = 3, .Text = "fix <b> & go"});
      },
      "POST", "/v1/ws/acme/items/from-text",
      R"({"projectId":3,"text":"fix \u003cb\u003e \u0026 go"})");
  // Unset members split two ways: `Offset` goes out as 0 and `ProjectId` as null. The expected
  // body pins both forms.
  add("PmItemsQuery",
      [](auto& c, auto& ctx) {
        ItemQueryIn q;
        q.Group = "none";
        q.Limit = 50;
        q.Query = "owner:@me -category:done";
        q.Sort.fill().push_back(QuerySort{.Desc = true, .Field = "updated"});
        q.SubGroup = "none";
        return c.PmItemsQueryWithResponse(ctx, "acme", q);
      },
      "POST", "/v1/ws/acme/items/query",
      R"({"group":"none","limit":50,"offset":0,"projectId":null,"query":"owner:@me -category:done","sort":[{"desc":true,"field":"updated"}],"subGroup":"none"})");
  add("PmItem", [](auto& c, auto& ctx) { return c.PmItemWithResponse(ctx, "acme", "ABC-12"); },
      "GET", "/v1/ws/acme/items/ABC-12");
  add("PmItemPatch",
      [](auto& c, auto& ctx) {
        ItemPatch p;
        p.StateId = 5;
        return c.PmItemPatchWithResponse(ctx, "acme", "ABC-12", p);
      },
      "PATCH", "/v1/ws/acme/items/ABC-12", R"({"stateId":5})");
  // The raw-body variant sends the caller's bytes unchanged, odd spacing included, rather than
  // re-encoding them.
  add("PmItemPatchWithBody",
      [](auto& c, auto& ctx) {
        return c.PmItemPatchWithBodyWithResponse(ctx, "acme", "ABC-12", "application/json",
                                                 R"({"title": "x" })");
      },
      "PATCH", "/v1/ws/acme/items/ABC-12", R"({"title": "x" })");
  add("PmItemComments",
      [](auto& c, auto& ctx) { return c.PmItemCommentsWithResponse(ctx, "acme", "ABC-12"); },
      "GET", "/v1/ws/acme/items/ABC-12/comments");
  add("PmItemComment",
      [](auto& c, auto& ctx) {
        // `ParentId` is left unset and appears as "parentId":null.
        return c.PmItemCommentWithResponse(ctx, "acme", "ABC-12", CommentIn{.Body = "hi"});
      },
      "POST", "/v1/ws/acme/items/ABC-12/comments", R"({"body":"hi","parentId":null})");
  add("PmItemLabelAdd",
      [](auto& c, auto& ctx) { return c.PmItemLabelAddWithResponse(ctx, "acme", "ABC-12", 9); },
      "PUT", "/v1/ws/acme/items/ABC-12/labels/9");
  add("PmLabels", [](auto& c, auto& ctx) { return c.PmLabelsWithResponse(ctx, "acme"); }, "GET",
      "/v1/ws/acme/labels");
  add("PmLinkCapture",
      [](auto& c, auto& ctx) {
        LinkIn l;
        l.Title = "T";
        l.Url = "https://x.test/a?b=1&c=2";
        return c.PmLinkCaptureWithResponse(ctx, "acme", l);
      },
      "POST", "/v1/ws/acme/links",
      R"({"description":"","projectId":null,"tags":null,"title":"T","url":"https://x.test/a?b=1\u0026c=2"})");
  add("WsMembers", [](auto& c, auto& ctx) { return c.WsMembersWithResponse(ctx, "acme"); }, "GET",
      "/v1/ws/acme/members");
  // An empty params struct adds no query string. The next row sets Archived=false and gets
  // ?archived=false, so an explicit false is sent while an unset value is omitted.
  add("PmProjects",
      [](auto& c, auto& ctx) {
        PmProjectsParams p;
        return c.PmProjectsWithResponse(ctx, "acme", &p);
      },
      "GET", "/v1/ws/acme/projects");
  add("PmProjectsArchivedFalse",
      [](auto& c, auto& ctx) {
        PmProjectsParams p;
        p.Archived = false;
        return c.PmProjectsWithResponse(ctx, "acme", &p);
      },
      "GET", "/v1/ws/acme/projects?archived=false");
  add("PmProjectItemTemplates",
      [](auto& c, auto& ctx) { return c.PmProjectItemTemplatesWithResponse(ctx, "acme", 4); },
      "GET", "/v1/ws/acme/projects/4/item-templates");
  add("PmItemCreate",
      [](auto& c, auto& ctx) {
        // A list parameter becomes one repeated key per element in vector order, e.g. {3, 5} gives
        // labelIds=3&labelIds=5.
        PmItemCreateParams p;
        p.LabelIds = std::vector<std::int64_t>{3, 5};
        ItemIn in;
        // The Date goes out as "2026-12-31". The quote inside Title goes out escaped as \".
        in.Due = Date{2026, 12, 31};
        in.OwnerId = 11;
        in.Priority = "high";
        in.StateId = 2;
        in.Title = "Fix \"login\"";
        in.TypeId = 1;
        return c.PmItemCreateWithResponse(ctx, "acme", 4, &p, in);
      },
      "POST", "/v1/ws/acme/projects/4/items?labelIds=3&labelIds=5",
      R"({"attr":null,"cycleId":null,"description":"","due":"2026-12-31","estimate":null,"extRef":null,"ownerId":11,"parentId":null,"priority":"high","requesterId":null,"start":null,"stateId":2,"title":"Fix \"login\"","typeId":1})");
  // Passing nullptr for params sends no query string. `isDraft` appears only because it is set
  // here; the previous row leaves it unset and the key is absent, unlike ownerId, which is written
  // as null.
  add("PmItemCreateNoParams",
      [](auto& c, auto& ctx) {
        ItemIn in;
        in.IsDraft = false;
        return c.PmItemCreateWithResponse(ctx, "acme", 4, nullptr, in);
      },
      "POST", "/v1/ws/acme/projects/4/items",
      R"({"attr":null,"cycleId":null,"description":"","due":null,"estimate":null,"extRef":null,"isDraft":false,"ownerId":null,"parentId":null,"priority":"","requesterId":null,"start":null,"stateId":0,"title":"","typeId":0})");
  add("PmItemFromTemplate",
      [](auto& c, auto& ctx) {
        FromTemplateIn in;
        in.StateId = 2;
        in.TemplateId = 8;
        return c.PmItemFromTemplateWithResponse(ctx, "acme", 4, in);
      },
      "POST", "/v1/ws/acme/projects/4/items/from-template",
      R"({"cycleId":null,"ownerId":null,"parentId":null,"stateId":2,"templateId":8})");
  add("PmProjectLabels",
      [](auto& c, auto& ctx) { return c.PmProjectLabelsWithResponse(ctx, "acme", 4); }, "GET",
      "/v1/ws/acme/projects/4/labels");
  add("PmStates", [](auto& c, auto& ctx) { return c.PmStatesWithResponse(ctx, "acme", 4); },
      "GET", "/v1/ws/acme/projects/4/states");
  add("PmProjectTypes",
      [](auto& c, auto& ctx) { return c.PmProjectTypesWithResponse(ctx, "acme", 4); }, "GET",
      "/v1/ws/acme/projects/4/types");
  add("WsTokenRevoke",
      [](auto& c, auto& ctx) { return c.WsTokenRevokeWithResponse(ctx, "acme", 42); }, "DELETE",
      "/v1/ws/acme/tokens/42");
  return cases;
}

// Runs every row against one fixture. The requests are cleared before each call, so only that
// call's traffic is counted.
TEST_F(TypedOps, EachSendsExactlyItsRequest) {
  for (const auto& tc : RequestCases()) {
    SCOPED_TRACE(tc.name);
    svc.ClearRequests();
    auto st = tc.call(client, ctx);
    // ASSERT stops the whole test at the first failing call, because the checks after it read the
    // recorded request.
    ASSERT_TRUE(st) << st.error().Text();
    auto reqs = svc.Requests();
    // Exactly one request per operation: no retry and no extra round trip.
    ASSERT_EQ(reqs.size(), 1u);
    const auto& r = reqs[0];
    EXPECT_EQ(r.method, tc.method);
    EXPECT_EQ(r.target, tc.target);
    if (tc.body) {
      EXPECT_EQ(r.body, *tc.body);
      EXPECT_EQ(r.Header("Content-Type"), "application/json");
      // Content-Length must equal the body's byte count. For example, {"stateId":5} is 13 bytes,
      // so the header must read "13".
      EXPECT_EQ(r.Header("Content-Length"), std::to_string(tc.body->size()));
    } else {
      EXPECT_EQ(r.body, "");
      EXPECT_FALSE(r.Header("Content-Type").has_value());
      // Bodyless rows still expect Content-Length on POST, PUT and PATCH (here the PUT of
      // PmItemLabelAdd) and none on GET or DELETE.
      bool sends_length = std::string_view(tc.method) == "POST" ||
                          std::string_view(tc.method) == "PUT" ||
                          std::string_view(tc.method) == "PATCH";
      EXPECT_EQ(r.Header("Content-Length").has_value(), sends_length);
    }
  }
}

}  // namespace
}  // namespace tavro::api
