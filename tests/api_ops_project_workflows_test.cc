// One project's types, updates and workflows: the exact request each
// operation sends, the body-less draft POST, the updates' query, and lists
// of records in the caller's order.
#include <gtest/gtest.h>

#include "api/gen/project_workflows.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRequests;
using testing::OpCase;

// Lists the requests expected from a project's type, update and workflow operations, and checks
// them all in one test through ExpectRequests. In the typed bodies, a list that is never set goes
// out as null, a filled but empty list as [], and a list with items keeps the caller's order. The
// updates listing builds its query only from the fields of its params record that are set. A null
// pointer and an empty record both leave the path with no query, and the draft row is expected to
// POST without any body.
const OpCase kWorkflows[] = {
    {"PmProjectTypesSet",
     [](auto& c, auto& ctx) {
       // The braced Ids 1 and 3 are written in that order as [1,3].
       return c.PmProjectTypesSet(ctx, "acme", 7, PmProjectTypesSetJSONRequestBody{.Ids = {1, 3}});
     },
     "PUT", "/v1/ws/acme/projects/7/types", R"({"ids":[1,3]})"},
    {"PmProjectTypesSetNeverSet",
     [](auto& c, auto& ctx) {
       // Untouched Ids serialise as null, unlike the [] that fill() produces in the next row.
       return c.PmProjectTypesSet(ctx, "acme", 7, PmProjectTypesSetJSONRequestBody{});
     },
     "PUT", "/v1/ws/acme/projects/7/types", R"({"ids":null})"},
    {"PmProjectTypesSetEmpty",
     [](auto& c, auto& ctx) {
       PmProjectTypesSetJSONRequestBody b;
       b.Ids.fill();
       return c.PmProjectTypesSet(ctx, "acme", 7, b);
     },
     "PUT", "/v1/ws/acme/projects/7/types", R"({"ids":[]})"},
    {"PmProjectTypesSetWithBody",
     [](auto& c, auto& ctx) {
       return c.PmProjectTypesSetWithBody(ctx, "acme", 7, "application/json", "[1,3]");
     },
     "PUT", "/v1/ws/acme/projects/7/types", "[1,3]"},
    {"PmProjectTypeStatesSet",
     [](auto& c, auto& ctx) {
       return c.PmProjectTypeStatesSet(ctx, "acme", 7, 5,
                                       TypeStatesIn{.InitialStateId = 10, .StateIds = {10, 11, 12}});
     },
     "PUT", "/v1/ws/acme/projects/7/types/5/states",
     R"({"initialStateId":10,"stateIds":[10,11,12]})"},
    {"PmProjectTypeStatesSetWithBody",
     [](auto& c, auto& ctx) {
       // The text "10" is sent as the body under text/plain, not read as a state id.
       return c.PmProjectTypeStatesSetWithBody(ctx, "acme", 7, 5, "text/plain", "10");
     },
     "PUT", "/v1/ws/acme/projects/7/types/5/states", "10", "text/plain"},
    {"PmProjectUpdatesBeforeAndLimit",
     [](auto& c, auto& ctx) {
       // Both fields are set, so the query is before=40&limit=20, with before first.
       PmProjectUpdatesParams p{.Before = 40, .Limit = 20};
       return c.PmProjectUpdates(ctx, "acme", 7, &p);
     },
     "GET", "/v1/ws/acme/projects/7/updates?before=40&limit=20"},
    {"PmProjectUpdatesLimitOnly",
     [](auto& c, auto& ctx) {
       // Before is left unset, so it is dropped from the query rather than written with an empty
       // value.
       PmProjectUpdatesParams p{.Limit = 20};
       return c.PmProjectUpdates(ctx, "acme", 7, &p);
     },
     "GET", "/v1/ws/acme/projects/7/updates?limit=20"},
    {"PmProjectUpdatesEmptyRecord",
     [](auto& c, auto& ctx) {
       PmProjectUpdatesParams p;
       // An empty record adds no query and no '?', giving the same path as passing nullptr in the
       // next row.
       return c.PmProjectUpdates(ctx, "acme", 7, &p);
     },
     "GET", "/v1/ws/acme/projects/7/updates"},
    {"PmProjectUpdatesNoRecord",
     [](auto& c, auto& ctx) { return c.PmProjectUpdates(ctx, "acme", 7, nullptr); }, "GET",
     "/v1/ws/acme/projects/7/updates"},
    {"PmProjectUpdatePost",
     [](auto& c, auto& ctx) {
       return c.PmProjectUpdatePost(ctx, "acme", 7, UpdateIn{.Body = "Shipped", .Health = "on_track"});
     },
     "POST", "/v1/ws/acme/projects/7/updates", R"({"body":"Shipped","health":"on_track"})"},
    {"PmProjectUpdatePostHealthNotSet",
     [](auto& c, auto& ctx) {
       // Health left unset is sent as "", not omitted and not null.
       return c.PmProjectUpdatePost(ctx, "acme", 7, UpdateIn{.Body = "Shipped"});
     },
     "POST", "/v1/ws/acme/projects/7/updates", R"({"body":"Shipped","health":""})"},
    {"PmProjectUpdatePostWithBody",
     [](auto& c, auto& ctx) {
       return c.PmProjectUpdatePostWithBody(ctx, "acme", 7, "text/markdown", "**done**");
     },
     "POST", "/v1/ws/acme/projects/7/updates", "**done**", "text/markdown"},
    {"PmProjectUpdateDraftBodyless",
     [](auto& c, auto& ctx) { return c.PmProjectUpdateDraft(ctx, "acme", 7); }, "POST",
     "/v1/ws/acme/projects/7/updates/draft"},
    {"PmProjectUpdateDelete",
     [](auto& c, auto& ctx) { return c.PmProjectUpdateDelete(ctx, "acme", 7, 9); }, "DELETE",
     "/v1/ws/acme/projects/7/updates/9"},
    {"PmProjectUpdateChange",
     [](auto& c, auto& ctx) {
       return c.PmProjectUpdateChange(ctx, "acme", 7, 9,
                                      UpdateIn{.Body = "Slipping", .Health = "at_risk"});
     },
     "PUT", "/v1/ws/acme/projects/7/updates/9", R"({"body":"Slipping","health":"at_risk"})"},
    {"PmProjectUpdateChangeWithBody",
     [](auto& c, auto& ctx) {
       return c.PmProjectUpdateChangeWithBody(ctx, "acme", 7, 9, "application/json", "{}");
     },
     "PUT", "/v1/ws/acme/projects/7/updates/9", "{}"},
    {"PmWorkflows", [](auto& c, auto& ctx) { return c.PmWorkflows(ctx, "acme", 7); }, "GET",
     "/v1/ws/acme/projects/7/workflows"},
    {"PmWorkflowSet",
     [](auto& c, auto& ctx) {
       WorkflowIn w;
       w.Mode = "rules";
       // RequiredFields stays unset on this transition and goes out as null, while RoleIds is
       // written as [2].
       w.Transitions = {Transition{.FromStateId = 10, .RoleIds = {2}, .ToStateId = 11, .Who = "roles"}};
       return c.PmWorkflowSet(ctx, "acme", 7, 5, w);
     },
     "PUT", "/v1/ws/acme/projects/7/workflows/5",
     R"({"mode":"rules","transitions":[{"fromStateId":10,"requiredFields":null,"roleIds":[2],)"
     R"("toStateId":11,"who":"roles"}]})"},
    {"PmWorkflowSetTransitionsInOrder",
     [](auto& c, auto& ctx) {
       WorkflowIn w;
       w.Mode = "free";
       // The transitions are written in the order given, 2 to 1 and then 1 to 2. The first one's
       // unset Who becomes "", and the unset lists in both become null.
       w.Transitions = {
           Transition{.FromStateId = 2, .RequiredFields = {"estimate", "due"}, .ToStateId = 1},
           Transition{.FromStateId = 1, .ToStateId = 2, .Who = "anyone"}};
       return c.PmWorkflowSet(ctx, "acme", 7, 5, w);
     },
     "PUT", "/v1/ws/acme/projects/7/workflows/5",
     R"({"mode":"free","transitions":[{"fromStateId":2,"requiredFields":["estimate","due"],)"
     R"("roleIds":null,"toStateId":1,"who":""},{"fromStateId":1,"requiredFields":null,)"
     R"("roleIds":null,"toStateId":2,"who":"anyone"}]})"},
    {"PmWorkflowSetNothingSet",
     [](auto& c, auto& ctx) { return c.PmWorkflowSet(ctx, "acme", 7, 5, WorkflowIn{}); }, "PUT",
     "/v1/ws/acme/projects/7/workflows/5", R"({"mode":"","transitions":null})"},
    {"PmWorkflowSetWithBody",
     [](auto& c, auto& ctx) {
       return c.PmWorkflowSetWithBody(ctx, "acme", 7, 5, "application/json", "{}");
     },
     "PUT", "/v1/ws/acme/projects/7/workflows/5", "{}"},
};

// Runs every row of kWorkflows, including the body-less draft POST.
TEST(ProjectWorkflowOps, SendTheirRequests) { ExpectRequests(kWorkflows); }

}  // namespace
}  // namespace tavro::api
