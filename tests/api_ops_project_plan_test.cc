// One project's overview, plan, samples, template and service levels: the
// exact request each operation sends, the plan export addressed by a text
// id, and the one-field policy body written as an object.
#include <gtest/gtest.h>

#include "api/gen/project_plan.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRequests;
using testing::OpCase;

// Lists the requests a client call must produce for one project's overview, plan, samples,
// templating and service-level operations, and checks the whole table in one test through
// ExpectRequests. Each row holds a case name, a lambda that makes one call on the client with a
// context, and the expected method, path and body, plus the content type where it is not
// application/json. The expected bodies show the typed calls writing JSON keys in alphabetical
// order, with unset nullable fields as null. The WithBody calls carry the caller's bytes and
// content type unchanged.
PlanChange MoveABC12() {
  return PlanChange{.Code = "ABC-12", .MoveAll = false, .Start = Date{2025, 3, 1}};
}

// The apply and preview rows share this body, so both operations are held to it. due is null
// because MoveABC12 leaves Due unset, and Date{2025, 3, 1} is written zero-padded as 2025-03-01.
constexpr const char* kMoveABC12JSON =
    R"({"code":"ABC-12","due":null,"moveAll":false,"start":"2025-03-01"})";

// PmGanttExport alone takes the project as a string. Its second row checks that a slash and a
// space in it become %2F and %20, so the id stays one path segment.
const OpCase kPlan[] = {
    {"PmProjectOverview", [](auto& c, auto& ctx) { return c.PmProjectOverview(ctx, "acme", 7); },
     "GET", "/v1/ws/acme/projects/7/overview"},
    {"PmPhases", [](auto& c, auto& ctx) { return c.PmPhases(ctx, "acme", 7); }, "GET",
     "/v1/ws/acme/projects/7/phases"},
    {"PmProjectPlan", [](auto& c, auto& ctx) { return c.PmProjectPlan(ctx, "acme", 7); }, "GET",
     "/v1/ws/acme/projects/7/plan"},
    {"PmProjectPlanApply",
     [](auto& c, auto& ctx) { return c.PmProjectPlanApply(ctx, "acme", 7, MoveABC12()); }, "POST",
     "/v1/ws/acme/projects/7/plan/apply", kMoveABC12JSON},
    {"PmProjectPlanApplyBothDates",
     [](auto& c, auto& ctx) {
       PlanChange p{.Code = "X-1", .Due = Date{2025, 4, 30}, .MoveAll = true,
                    .Start = Date{2025, 4, 1}};
       return c.PmProjectPlanApply(ctx, "acme", 7, p);
     },
     "POST", "/v1/ws/acme/projects/7/plan/apply",
     R"({"code":"X-1","due":"2025-04-30","moveAll":true,"start":"2025-04-01"})"},
    {"PmProjectPlanApplyWithBody",
     [](auto& c, auto& ctx) {
       // A JSON array is not a PlanChange, yet it is expected verbatim, because the WithBody form
       // sends the given text as it is.
       return c.PmProjectPlanApplyWithBody(ctx, "acme", 7, "application/json", "[1]");
     },
     "POST", "/v1/ws/acme/projects/7/plan/apply", "[1]"},
    {"PmGanttExport", [](auto& c, auto& ctx) { return c.PmGanttExport(ctx, "acme", "7"); }, "GET",
     "/v1/ws/acme/projects/7/plan/export"},
    {"PmGanttExportSlashAndBlank",
     [](auto& c, auto& ctx) { return c.PmGanttExport(ctx, "acme", "a/b c"); }, "GET",
     "/v1/ws/acme/projects/a%2Fb%20c/plan/export"},
    {"PmProjectPlanPreviewSameBody",
     [](auto& c, auto& ctx) { return c.PmProjectPlanPreview(ctx, "acme", 7, MoveABC12()); },
     "POST", "/v1/ws/acme/projects/7/plan/preview", kMoveABC12JSON},
    {"PmProjectPlanPreviewWithBody",
     [](auto& c, auto& ctx) {
       return c.PmProjectPlanPreviewWithBody(ctx, "acme", 7, "text/plain", "p");
     },
     "POST", "/v1/ws/acme/projects/7/plan/preview", "p", "text/plain"},
    {"PmProjectSamplesDrop",
     [](auto& c, auto& ctx) { return c.PmProjectSamplesDrop(ctx, "acme", 7); }, "DELETE",
     "/v1/ws/acme/projects/7/samples"},
    {"PmProjectSamples", [](auto& c, auto& ctx) { return c.PmProjectSamples(ctx, "acme", 7); },
     "GET", "/v1/ws/acme/projects/7/samples"},
    {"PmProjectSaveAsTemplate",
     [](auto& c, auto& ctx) {
       // The fields not set here still appear in the body: description as "", i18n as null and
       // isActive as false.
       WorkspaceTemplateIn t{.Code = "t1", .IsDefault = true, .Name = "T1"};
       return c.PmProjectSaveAsTemplate(ctx, "acme", 7, t);
     },
     "POST", "/v1/ws/acme/projects/7/save-as-template",
     R"({"code":"t1","description":"","i18n":null,"isActive":false,"isDefault":true,"name":"T1"})"},
    {"PmProjectSaveAsTemplateWithBody",
     [](auto& c, auto& ctx) {
       // The explicit length of 2 keeps the leading NUL byte. A std::string built from the literal
       // alone would stop at that NUL and be empty.
       return c.PmProjectSaveAsTemplateWithBody(ctx, "acme", 7, "application/x-tpl",
                                                std::string("\x00\x01", 2));
     },
     "POST", "/v1/ws/acme/projects/7/save-as-template", std::string("\x00\x01", 2),
     "application/x-tpl"},
    {"PmProjectSla", [](auto& c, auto& ctx) { return c.PmProjectSla(ctx, "acme", 7); }, "GET",
     "/v1/ws/acme/projects/7/sla"},
    {"PmProjectSlaSetOnePolicy",
     [](auto& c, auto& ctx) {
       SLAPolicies s;
       // PauseStates is written as [3,5] in the order given. The unset condition and name become
       // "", while firstResponseM and resolutionM become null.
       s.Policies = {SLAPolicy{.Clock = "work", .Code = "P1", .PauseStates = {3, 5}}};
       return c.PmProjectSlaSet(ctx, "acme", 7, s);
     },
     "PUT", "/v1/ws/acme/projects/7/sla",
     R"({"policies":[{"clock":"work","code":"P1","condition":"","firstResponseM":null,"name":"",)"
     R"("pauseStates":[3,5],"resolutionM":null}]})"},
    {"PmProjectSlaSetEverySet",
     [](auto& c, auto& ctx) {
       SLAPolicies s;
       // P2 sets every field, and its explicitly empty list and ResolutionM of 0 come out as []
       // and 0, not null. P3 sets only Code, so its list and minutes stay null, which separates
       // set-but-empty from never set.
       s.Policies = {SLAPolicy{.Clock = "always",
                               .Code = "P2",
                               .Condition = "priority = urgent",
                               .FirstResponseM = 30,
                               .Name = "Urgent",
                               .PauseStates = json::List<std::int64_t>(std::vector<std::int64_t>{}),
                               .ResolutionM = 0},
                     SLAPolicy{.Code = "P3"}};
       return c.PmProjectSlaSet(ctx, "acme", 7, s);
     },
     "PUT", "/v1/ws/acme/projects/7/sla",
     R"({"policies":[{"clock":"always","code":"P2","condition":"priority = urgent",)"
     R"("firstResponseM":30,"name":"Urgent","pauseStates":[],"resolutionM":0},)"
     R"({"clock":"","code":"P3","condition":"","firstResponseM":null,"name":"",)"
     R"("pauseStates":null,"resolutionM":null}]})"},
    {"PmProjectSlaSetNeverSet",
     [](auto& c, auto& ctx) { return c.PmProjectSlaSet(ctx, "acme", 7, SLAPolicies{}); }, "PUT",
     "/v1/ws/acme/projects/7/sla", R"({"policies":null})"},
    {"PmProjectSlaSetEmpty",
     [](auto& c, auto& ctx) {
       SLAPolicies s;
       // fill() marks the list present with no elements, so policies becomes []. An untouched
       // SLAPolicies gives null instead, as the row above shows.
       s.Policies.fill();
       return c.PmProjectSlaSet(ctx, "acme", 7, s);
     },
     "PUT", "/v1/ws/acme/projects/7/sla", R"({"policies":[]})"},
    {"PmProjectSlaSetWithBody",
     [](auto& c, auto& ctx) {
       return c.PmProjectSlaSetWithBody(ctx, "acme", 7, "application/json", "[]");
     },
     "PUT", "/v1/ws/acme/projects/7/sla", "[]"},
};

TEST(ProjectPlanOps, SendTheirRequests) { ExpectRequests(kPlan); }

}  // namespace
}  // namespace tavro::api
