// The workspace's search, support and teams: the exact request each
// operation sends, the search's required limit written even when 0, and the
// one-field lead body written as an object.
#include <gtest/gtest.h>

#include "api/gen/search_teams.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRequests;
using testing::OpCase;

// Tables search, support and team calls on the generated client against the method, path and body
// each is expected to send, and runs them in one test. The search cases fix how its query string
// is built: q appears only when set, and then even when empty. limit is written whenever a params
// record is passed, and no query at all is written when the record is nullptr. Team bodies write
// every member, unset strings as "" and unset flags as false. The WithBody variants pass the
// caller's text through untouched.
const OpCase kSearchTeams[] = {
    {"PmSearchTextAndLimit",
     [](auto& c, auto& ctx) {
       // A blank in the text is escaped as +, so "weekly report" gives q=weekly+report; q is
       // written before limit.
       PmSearchParams p{.Q = "weekly report", .Limit = 20};
       return c.PmSearch(ctx, "acme", &p);
     },
     "GET", "/v1/ws/acme/search?q=weekly+report&limit=20"},
    {"PmSearchLimitAndProject",
     [](auto& c, auto& ctx) {
       // Q is unset and so left out; limit still precedes projectId.
       PmSearchParams p{.Limit = 5, .ProjectId = 7};
       return c.PmSearch(ctx, "acme", &p);
     },
     "GET", "/v1/ws/acme/search?limit=5&projectId=7"},
    {"PmSearchLimitNeverGiven",
     [](auto& c, auto& ctx) {
       // Nothing set still yields limit=0, because limit is written whenever a record is passed.
       PmSearchParams p;
       return c.PmSearch(ctx, "acme", &p);
     },
     "GET", "/v1/ws/acme/search?limit=0"},
    {"PmSearchReservedCharacters",
     [](auto& c, auto& ctx) {
       // Reserved characters are percent-escaped, ':' as %3A and '/' as %2F, and a negative limit
       // is passed through as -1 without any range check.
       PmSearchParams p{.Q = "state:done/x", .Limit = -1};
       return c.PmSearch(ctx, "acme", &p);
     },
     "GET", "/v1/ws/acme/search?q=state%3Adone%2Fx&limit=-1"},
    {"PmSearchEmptyText",
     [](auto& c, auto& ctx) {
       // An empty but set Q is still written, as q= with no value.
       PmSearchParams p{.Q = "", .Limit = 1};
       return c.PmSearch(ctx, "acme", &p);
     },
     "GET", "/v1/ws/acme/search?q=&limit=1"},
    {"PmSearchNoRecord", [](auto& c, auto& ctx) { return c.PmSearch(ctx, "acme", nullptr); },
     "GET", "/v1/ws/acme/search"},
    {"WsSupport", [](auto& c, auto& ctx) { return c.WsSupport(ctx, "acme"); }, "GET",
     "/v1/ws/acme/support"},
    {"WsTeams", [](auto& c, auto& ctx) { return c.WsTeams(ctx, "acme"); }, "GET",
     "/v1/ws/acme/teams"},
    {"WsTeamCreateActive",
     [](auto& c, auto& ctx) {
       return c.WsTeamCreate(ctx, "acme", TeamIn{.Code = "ops", .IsActive = true, .Name = "Ops"});
     },
     "POST", "/v1/ws/acme/teams", R"({"code":"ops","isActive":true,"name":"Ops"})"},
    {"WsTeamCreateNothingSet",
     [](auto& c, auto& ctx) { return c.WsTeamCreate(ctx, "acme", TeamIn{}); }, "POST",
     "/v1/ws/acme/teams", R"({"code":"","isActive":false,"name":""})"},
    {"WsTeamCreateWithBody",
     [](auto& c, auto& ctx) {
       return c.WsTeamCreateWithBody(ctx, "acme", "application/json", R"({"code":"x"})");
     },
     "POST", "/v1/ws/acme/teams", R"({"code":"x"})"},
    {"WsTeamUpdate",
     [](auto& c, auto& ctx) {
       return c.WsTeamUpdate(ctx, "acme", 4, TeamIn{.Code = "ops", .Name = "Ops & Infra"});
     },
     "PUT", "/v1/ws/acme/teams/4", R"({"code":"ops","isActive":false,"name":"Ops \u0026 Infra"})"},
    {"WsTeamUpdateWithBody",
     [](auto& c, auto& ctx) {
       return c.WsTeamUpdateWithBody(ctx, "acme", 4, "text/plain", "ops");
     },
     "PUT", "/v1/ws/acme/teams/4", "ops", "text/plain"},
    {"WsTeamMembers", [](auto& c, auto& ctx) { return c.WsTeamMembers(ctx, "acme", 4); }, "GET",
     "/v1/ws/acme/teams/4/members"},
    {"WsTeamMemberRemove",
     [](auto& c, auto& ctx) { return c.WsTeamMemberRemove(ctx, "acme", 4, 12); }, "DELETE",
     "/v1/ws/acme/teams/4/members/12"},
    {"WsTeamMemberSetLead",
     [](auto& c, auto& ctx) {
       // The single-field body is still written as an object, {"isLead":true}, never as a bare
       // bool.
       return c.WsTeamMemberSet(ctx, "acme", 4, 12, WsTeamMemberSetJSONRequestBody{.IsLead = true});
     },
     "PUT", "/v1/ws/acme/teams/4/members/12", R"({"isLead":true})"},
    {"WsTeamMemberSetNotLead",
     [](auto& c, auto& ctx) {
       return c.WsTeamMemberSet(ctx, "acme", 4, 12, WsTeamMemberSetJSONRequestBody{});
     },
     "PUT", "/v1/ws/acme/teams/4/members/12", R"({"isLead":false})"},
    {"WsTeamMemberSetWithBody",
     [](auto& c, auto& ctx) {
       // The raw variant sends the bare JSON value true exactly as given.
       return c.WsTeamMemberSetWithBody(ctx, "acme", 4, 12, "application/json", "true");
     },
     "PUT", "/v1/ws/acme/teams/4/members/12", "true"},
    {"SlugWithSlash", [](auto& c, auto& ctx) { return c.WsTeams(ctx, "ac/me"); }, "GET",
     "/v1/ws/ac%2Fme/teams"},
};

// The last case also expects a slug containing '/' to be escaped as %2F so it stays a single path
// segment.
TEST(SearchTeamOps, SendTheirRequests) { ExpectRequests(kSearchTeams); }

}  // namespace
}  // namespace tavro::api
