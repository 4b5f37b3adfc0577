// The raw service-wide operations (guide, invitations, OAuth, site sign-up,
// support, system, the user's workspaces), the workspace and agent
// operations, and the AI settings and audit operations: the exact request of
// each, against the loopback fake service, with bodies written out by hand.
#include <gtest/gtest.h>

#include "api/gen/agents.h"
#include "api/gen/ai.h"
#include "api/gen/service.h"
#include "tests/support/fake_service.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRefused;
using testing::ExpectRequests;

// A zero-valued Settings still writes every key. Keys are alphabetical at each level, unset maps
// and optionals become null, and the numbers are 0.
const std::string kEmptySettings =
    R"({"conf":{"holidayCountry":null,"notify":null,"notifyKeepDays":0,"trashDays":0,"workTime":null},"lang":"","name":"","slug":"","timeZone":"","weekStart":0})";

// Sets every member, including nested maps, so each part of the encoding shows up in
// kAcmeSettings.
Settings AcmeSettings() {
  Settings s{.Lang = "tr", .Name = "Acme", .Slug = "acme", .TimeZone = "Europe/Istanbul",
             .WeekStart = 1};
  s.Conf.HolidayCountry = "TR";
  // Each operator[] creates its entry, so the result is {"email":{"due":"daily"}}.
  s.Conf.Notify["email"]["due"] = "daily";
  s.Conf.NotifyKeepDays = 30;
  s.Conf.TrashDays = 14;
  // The intervals keep their given order. Within each one, end comes before start because keys are
  // alphabetical.
  s.Conf.WorkTime["mon"] = {Interval{.End = "12:00", .Start = "09:00"},
                            Interval{.End = "18:00", .Start = "13:00"}};
  // A day that is present but empty is written as "sun":[]. A day that was never set does not
  // appear.
  s.Conf.WorkTime["sun"] = std::vector<Interval>{};
  return s;
}

// The days appear in key order, mon before sun, not in the order they were inserted.
const std::string kAcmeSettings =
    R"({"conf":{"holidayCountry":"TR","notify":{"email":{"due":"daily"}},"notifyKeepDays":30,"trashDays":14,"workTime":{"mon":[{"end":"12:00","start":"09:00"},{"end":"18:00","start":"13:00"}],"sun":[]}},"lang":"tr","name":"Acme","slug":"acme","timeZone":"Europe/Istanbul","weekStart":1})";

// Fills the required sign-up members; only the address varies between cases.
SiteSignUpIn SignUp(std::string email) {
  return {.Email = std::move(email), .Fullname = "Ann", .Lang = "en", .Password = "pw",
          .TimeZone = "UTC"};
}

TEST(ServiceOps, Requests) {
  ExpectRequests({
      {"GuidePages without a query record",
       [](auto& c, auto& ctx) { return c.GuidePages(ctx, nullptr); }, "GET", "/v1/guide"},
      {"GuidePages",
       [](auto& c, auto& ctx) {
         // The language goes out as the single query pair lang=tr.
         GuidePagesParams p{.Lang = "tr"};
         return c.GuidePages(ctx, &p);
       },
       "GET", "/v1/guide?lang=tr"},
      {"GuidePages writes its required language even empty",
       [](auto& c, auto& ctx) {
         // Lang is left empty but is required, so "lang=" is still written.
         GuidePagesParams p;
         return c.GuidePages(ctx, &p);
       },
       "GET", "/v1/guide?lang="},
      {"WsInvitePeek with an empty token",
       [](auto& c, auto& ctx) { return c.WsInvitePeek(ctx, {}); }, "POST", "/v1/invite/peek",
       R"({"token":""})"},
      {"WsInviteAccept",
       [](auto& c, auto& ctx) { return c.WsInviteAccept(ctx, {.Token = "inv-1"}); }, "POST",
       "/v1/invites/accept", R"({"token":"inv-1"})"},
      {"OauthRegister", [](auto& c, auto& ctx) { return c.OauthRegister(ctx); }, "POST",
       "/v1/oauth/register"},
      {"OauthToken", [](auto& c, auto& ctx) { return c.OauthToken(ctx); }, "POST",
       "/v1/oauth/token"},
      {"SiteSignup with every optional member unset",
       [](auto& c, auto& ctx) { return c.SiteSignup(ctx, SignUp("ann@x.test")); }, "POST",
       "/v1/site/signup",
       R"({"email":"ann@x.test","fullname":"Ann","lang":"en","marketing":false,"marketingText":"","password":"pw","timeZone":"UTC"})"},
      {"SiteSignup writes the bare address and an empty campaign record",
       [](auto& c, auto& ctx) {
         auto in = SignUp("\"Ann E.\" <ann@x.test>");
         // An empty UTM writes as {} because none of its members are set.
         in.Utm.emplace();
         return c.SiteSignup(ctx, in);
       },
       "POST", "/v1/site/signup",
       R"({"email":"ann@x.test","fullname":"Ann","lang":"en","marketing":false,"marketingText":"","password":"pw","timeZone":"UTC","utm":{}})"},
      {"SiteSignup with every member set",
       [](auto& c, auto& ctx) {
         // Every optional member is set, so each one appears in alphabetical place among the
         // required ones.
         auto in = SignUp("ann@x.test");
         in.Marketing = true;
         in.MarketingText = "yes";
         in.Package = "pro";
         // Referrer is set to an empty string, and "referrer":"" is written because it is set.
         in.Referrer = "";
         in.Template = "kanban";
         in.Utm = UTM{.Campaign = "c", .Content = "ct", .Medium = "m", .Source = "s", .Term = "t"};
         in.Workspace = "acme";
         return c.SiteSignup(ctx, in);
       },
       "POST", "/v1/site/signup",
       R"({"email":"ann@x.test","fullname":"Ann","lang":"en","marketing":true,"marketingText":"yes","package":"pro","password":"pw","referrer":"","template":"kanban","timeZone":"UTC","utm":{"campaign":"c","content":"ct","medium":"m","source":"s","term":"t"},"workspace":"acme"})"},
      {"SiteSignupWithBody is not checked",
       [](auto& c, auto& ctx) { return c.SiteSignupWithBody(ctx, "application/json", "{}"); },
       "POST", "/v1/site/signup", "{}", "application/json"},
      {"WsSupportSession",
       [](auto& c, auto& ctx) { return c.WsSupportSession(ctx, {.Token = "sup-1"}); }, "POST",
       "/v1/support/session", R"({"token":"sup-1"})"},
      {"SystemHealth", [](auto& c, auto& ctx) { return c.SystemHealth(ctx); }, "GET",
       "/v1/system/health"},
      {"SystemNews without a query record",
       [](auto& c, auto& ctx) { return c.SystemNews(ctx, nullptr); }, "GET", "/v1/system/news"},
      {"SystemNews sends a language outside its values as it is",
       [](auto& c, auto& ctx) {
         // The space is query-encoded as "+", and the value is sent even though the case name says
         // it lies outside the operation's values.
         SystemNewsParams p{.Lang = "en gb"};
         return c.SystemNews(ctx, &p);
       },
       "GET", "/v1/system/news?lang=en+gb"},
      {"SystemVersion", [](auto& c, auto& ctx) { return c.SystemVersion(ctx); }, "GET",
       "/v1/system/version"},
      {"WsMine", [](auto& c, auto& ctx) { return c.WsMine(ctx); }, "GET", "/v1/workspaces"},
      {"WsCreate with empty settings", [](auto& c, auto& ctx) { return c.WsCreate(ctx, {}); },
       "POST", "/v1/workspaces", kEmptySettings},
      {"WsCreate", [](auto& c, auto& ctx) { return c.WsCreate(ctx, AcmeSettings()); }, "POST",
       "/v1/workspaces", kAcmeSettings},
      {"WsDefaults", [](auto& c, auto& ctx) { return c.WsDefaults(ctx); }, "GET",
       "/v1/workspaces/defaults"},
      {"WsDeleted", [](auto& c, auto& ctx) { return c.WsDeleted(ctx); }, "GET",
       "/v1/workspaces/deleted"},
      {"WsRestore keeps the slug one segment",
       [](auto& c, auto& ctx) { return c.WsRestore(ctx, "a/b"); }, "POST",
       "/v1/workspaces/a%2Fb/restore"},
  });
}

TEST(ServiceOps, SiteSignUpRefusesWhatIsNotOneAddress) {
  ExpectRefused({
      {"empty", [](auto& c, auto& ctx) { return c.SiteSignup(ctx, SignUp("")); },
       "email: failed to pass regex validation"},
      {"no domain", [](auto& c, auto& ctx) { return c.SiteSignup(ctx, SignUp("ann@")); },
       "email: failed to pass regex validation"},
      {"two addresses",
       [](auto& c, auto& ctx) { return c.SiteSignup(ctx, SignUp("a@x.test, b@x.test")); },
       "email: failed to pass regex validation"},
  });
}

// The zero AgentIn: every key is present, with empty strings, false and 0.
const std::string kEmptyAgent =
    R"({"code":"","command":"","instructions":"","isActive":false,"maxSteps":0,"runner":"","userId":0})";

// The quotes inside Instructions must come out escaped as \" in the JSON.
AgentIn Reviewer() {
  return {.Code = "rev", .Command = "", .Instructions = "Review \"it\"", .IsActive = true,
          .MaxSteps = 20, .Runner = "gpt-runner", .UserId = 11};
}

const std::string kReviewer =
    R"({"code":"rev","command":"","instructions":"Review \"it\"","isActive":true,"maxSteps":20,"runner":"gpt-runner","userId":11})";

// The operations under a workspace and its agents, with each body written by hand.
TEST(AgentOps, Requests) {
  ExpectRequests({
      {"WsDelete is a DELETE with a body",
       [](auto& c, auto& ctx) { return c.WsDelete(ctx, "acme", {.Confirm = "acme"}); }, "DELETE",
       "/v1/ws/acme", R"({"confirm":"acme"})"},
      {"WsUpdate", [](auto& c, auto& ctx) { return c.WsUpdate(ctx, "acme", AcmeSettings()); },
       "PUT", "/v1/ws/acme", kAcmeSettings},
      {"PmAgents keeps a slug with a slash one segment",
       [](auto& c, auto& ctx) { return c.PmAgents(ctx, "a/b"); }, "GET", "/v1/ws/a%2Fb/agents"},
      {"PmAgentCreate with nothing set",
       [](auto& c, auto& ctx) { return c.PmAgentCreate(ctx, "acme", {}); }, "POST",
       "/v1/ws/acme/agents", kEmptyAgent},
      {"PmAgentCreate sends a runner outside its values as it is",
       [](auto& c, auto& ctx) { return c.PmAgentCreate(ctx, "acme", Reviewer()); }, "POST",
       "/v1/ws/acme/agents", kReviewer},
      {"PmAgentCandidates", [](auto& c, auto& ctx) { return c.PmAgentCandidates(ctx, "acme"); },
       "GET", "/v1/ws/acme/agents/candidates"},
      {"PmAgentChats", [](auto& c, auto& ctx) { return c.PmAgentChats(ctx, "acme"); }, "GET",
       "/v1/ws/acme/agents/chats"},
      {"PmAgentChatStart with a message alone",
       [](auto& c, auto& ctx) { return c.PmAgentChatStart(ctx, "acme", {.Message = "hi"}); },
       "POST", "/v1/ws/acme/agents/chats", R"({"message":"hi"})"},
      {"PmAgentChatStart with agent 0",
       [](auto& c, auto& ctx) {
         // AgentId is set to 0, so "agentId":0 is written. The case before left it unset, and the
         // key is absent there.
         return c.PmAgentChatStart(ctx, "acme", {.AgentId = 0, .Message = "hi"});
       },
       "POST", "/v1/ws/acme/agents/chats", R"({"agentId":0,"message":"hi"})"},
      {"PmAgentChatClose", [](auto& c, auto& ctx) { return c.PmAgentChatClose(ctx, "acme", 5); },
       "DELETE", "/v1/ws/acme/agents/chats/5"},
      {"PmAgentChat", [](auto& c, auto& ctx) { return c.PmAgentChat(ctx, "acme", 5); }, "GET",
       "/v1/ws/acme/agents/chats/5"},
      {"PmAgentChatSend",
       [](auto& c, auto& ctx) {
         // The optional agentId and itemCode appear between the alphabetical keys once they are
         // set.
         return c.PmAgentChatSend(ctx, "acme", 5,
                                  {.AgentId = 3, .ItemCode = "ABC-1", .Message = "go"});
       },
       "POST", "/v1/ws/acme/agents/chats/5/messages",
       R"({"agentId":3,"itemCode":"ABC-1","message":"go"})"},
      {"PmAgentGuide", [](auto& c, auto& ctx) { return c.PmAgentGuide(ctx, "acme"); }, "GET",
       "/v1/ws/acme/agents/guide"},
      {"PmAgentGuideSet with an empty text",
       [](auto& c, auto& ctx) { return c.PmAgentGuideSet(ctx, "acme", {}); }, "PUT",
       "/v1/ws/acme/agents/guide", R"({"text":""})"},
      {"PmAgentNew without project, role in the project and scopes",
       [](auto& c, auto& ctx) { return c.PmAgentNew(ctx, "acme", {}); }, "POST",
       "/v1/ws/acme/agents/new",
       R"({"agent":)" + kEmptyAgent +
           R"(,"expiresAt":"0001-01-01T00:00:00Z","name":"","projectId":null,"projectRoleId":null,"roleId":0,"scopes":null})"},
      {"PmAgentNew",
       [](auto& c, auto& ctx) {
         // 250000000 ns is written as .25Z. Setting Scopes to an empty vector writes [] where an
         // unset list gives null, and the set project ids replace the nulls seen in the empty
         // case.
         return c.PmAgentNew(ctx, "acme",
                             {.Agent = Reviewer(),
                              .ExpiresAt = DateTime{2025, 6, 1, 12, 0, 0, 250000000, 0},
                              .Name = "Reviewer",
                              .ProjectId = 4,
                              .ProjectRoleId = 2,
                              .RoleId = 1,
                              .Scopes = std::vector<std::string>{}});
       },
       "POST", "/v1/ws/acme/agents/new",
       R"({"agent":)" + kReviewer +
           R"(,"expiresAt":"2025-06-01T12:00:00.25Z","name":"Reviewer","projectId":4,"projectRoleId":2,"roleId":1,"scopes":[]})"},
      {"PmAgentRuns in declared order",
       [](auto& c, auto& ctx) {
         // Limit is assigned before AgentId, but the query still reads agentId then limit. The
         // order follows the record, not the assignments.
         PmAgentRunsParams p;
         p.Limit = 20;
         p.AgentId = 3;
         return c.PmAgentRuns(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/agents/runs?agentId=3&limit=20"},
      {"PmAgentRuns with the limit alone",
       [](auto& c, auto& ctx) {
         // Only Limit is set, so agentId is left out.
         PmAgentRunsParams p{.Limit = 20};
         return c.PmAgentRuns(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/agents/runs?limit=20"},
      {"PmAgentRun", [](auto& c, auto& ctx) { return c.PmAgentRun(ctx, "acme", 9); }, "GET",
       "/v1/ws/acme/agents/runs/9"},
      {"PmAgentRunCancel", [](auto& c, auto& ctx) { return c.PmAgentRunCancel(ctx, "acme", 9); },
       "POST", "/v1/ws/acme/agents/runs/9/cancel"},
      {"PmAgentTotals", [](auto& c, auto& ctx) { return c.PmAgentTotals(ctx, "acme"); }, "GET",
       "/v1/ws/acme/agents/totals"},
      {"PmAgentUpdate of id -1",
       [](auto& c, auto& ctx) { return c.PmAgentUpdate(ctx, "acme", -1, Reviewer()); }, "PUT",
       "/v1/ws/acme/agents/-1", kReviewer},
  });
  // Adds the shared NoQueryCases for PmAgentRunsParams, against the bare runs path.
  ExpectRequests(testing::NoQueryCases<PmAgentRunsParams>(
      [](auto& c, auto& ctx, auto* p) { return c.PmAgentRuns(ctx, "acme", p); }, "GET",
      "/v1/ws/acme/agents/runs"));
}

TEST(AIAndAuditOps, Requests) {
  ExpectRequests({
      {"PmAiSettings", [](auto& c, auto& ctx) { return c.PmAiSettings(ctx, "acme"); }, "GET",
       "/v1/ws/acme/ai"},
      {"PmAiSave without an API key",
       [](auto& c, auto& ctx) {
         // ApiKey is unset and omitted. BaseUrl is unset but still written as "".
         return c.PmAiSave(ctx, "acme", {.Model = "m-1", .Provider = "openai"});
       },
       "PUT", "/v1/ws/acme/ai", R"({"baseUrl":"","model":"m-1","provider":"openai"})"},
      {"PmAiSave with an empty key and a provider outside its values",
       [](auto& c, auto& ctx) {
         // ApiKey is set to an empty string and is written. The provider "llama" goes out as
         // given.
         return c.PmAiSave(
             ctx, "acme",
             {.ApiKey = "", .BaseUrl = "http://llm.test/v1", .Model = "m", .Provider = "llama"});
       },
       "PUT", "/v1/ws/acme/ai",
       R"({"apiKey":"","baseUrl":"http://llm.test/v1","model":"m","provider":"llama"})"},
      {"PmAiModels", [](auto& c, auto& ctx) { return c.PmAiModels(ctx, "acme"); }, "GET",
       "/v1/ws/acme/ai/models"},
      {"PmAiTest", [](auto& c, auto& ctx) { return c.PmAiTest(ctx, "acme"); }, "POST",
       "/v1/ws/acme/ai/test"},
      {"PmAiUsage", [](auto& c, auto& ctx) { return c.PmAiUsage(ctx, "acme"); }, "GET",
       "/v1/ws/acme/ai/usage"},
      {"WsAudit with page and record",
       [](auto& c, auto& ctx) {
         // RecordId is assigned first, but the query writes page before recordId, following the
         // record's order.
         WsAuditParams p;
         p.RecordId = 7;
         p.Page = 2;
         return c.WsAudit(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/audit/changes?page=2&recordId=7"},
      {"WsAudit with all eight",
       [](auto& c, auto& ctx) {
         // Colons are escaped as %3A, 500000000 ns is written as .5Z, and spaces in values become
         // "+".
         WsAuditParams p{.From = DateTime{2024, 5, 1, 10, 0, 0, 0, 0},
                         .To = DateTime{2024, 5, 1, 10, 0, 0, 500000000, 0},
                         .UserId = 3,
                         .RequestId = "req 1",
                         .Page = 1,
                         .Size = 50,
                         .Table = "pm item",
                         .RecordId = 7};
         return c.WsAudit(ctx, "acme", &p);
       },
       "GET",
       "/v1/ws/acme/audit/changes?from=2024-05-01T10%3A00%3A00Z&to=2024-05-01T10%3A00%3A00.5Z"
       "&userId=3&requestId=req+1&page=1&size=50&table=pm+item&recordId=7"},
      {"WsAudit keeps the time's own offset",
       [](auto& c, auto& ctx) {
         // An offset of 3*3600 is written as +03:00. The plus sign becomes %2B and the colons %3A,
         // and the time is not moved to UTC.
         WsAuditParams p{.From = DateTime{2024, 5, 1, 13, 0, 0, 0, 3 * 3600}};
         return c.WsAudit(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/audit/changes?from=2024-05-01T13%3A00%3A00%2B03%3A00"},
      {"WsAuditExport", [](auto& c, auto& ctx) { return c.WsAuditExport(ctx, "acme"); }, "GET",
       "/v1/ws/acme/audit/export"},
  });
  // Adds the shared NoQueryCases for WsAuditParams, against the bare changes path.
  ExpectRequests(testing::NoQueryCases<WsAuditParams>(
      [](auto& c, auto& ctx, auto* p) { return c.WsAudit(ctx, "acme", p); }, "GET",
      "/v1/ws/acme/audit/changes"));
}

// The export comes back as the service sent it: any type, any length, unread.
TEST(AIAndAuditOps, ExportIsHandedOverUnread) {
  testing::FakeService svc;
  std::string csv = "id,table\n";
  // A header of 9 bytes plus 20000 lines of digits and ",pm_item\n" comes to 268899 bytes.
  for (int i = 0; i < 20000; ++i) csv += std::to_string(i) + ",pm_item\n";
  testing::Reply reply{.status = 200, .headers = {{"Content-Type", "text/csv"}}, .body = csv};
  svc.On("GET", "/v1/ws/acme/audit/export", reply);
  // No editor is installed; the client is built from the fake service's URL alone.
  auto rsp = testing::ClientOf(svc.URL()).WsAuditExport(Context::Background(), "acme");
  ASSERT_TRUE(rsp) << rsp.error().Text();
  EXPECT_EQ(rsp->status, 200);
  EXPECT_EQ(rsp->headers.Get("Content-Type"), "text/csv");
  // The whole body is read and compared byte for byte with what the service sent.
  EXPECT_EQ(http::ReadAll(*rsp->body).value(), csv);
}

// A time that RFC 3339 cannot write fails the query before anything is sent.
TEST(AIAndAuditOps, UnwritableTimeSendsNothing) {
  // The expected error names the query parameter that failed, here "to".
  ExpectRefused({{"WsAudit with a year past 9999",
                  [](auto& c, auto& ctx) {
                    // Year 10000 has five digits, which RFC 3339 cannot write.
                    WsAuditParams p{.To = DateTime{10000, 1, 1, 0, 0, 0, 0, 0}};
                    return c.WsAudit(ctx, "acme", &p);
                  },
                  "query parameter to"}});
}

}  // namespace
}  // namespace tavro::api
