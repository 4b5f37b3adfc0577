// The workspace's project operations and one project's settings: the exact
// request each sends, the two query records, and the three kinds of presence
// that meet in ProjectCreate and PmSettings.
#include <gtest/gtest.h>

#include "api/gen/project_settings.h"
#include "api/gen/projects.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRequests;
using testing::OpCase;

// Checks the requests of the workspace-level project operations and of one project's settings, in
// two tables run by ExpectRequests. Each row is one operation call with its expected method, path,
// body and content type. ProjectCreate and PmSettings show three behaviours for an unset field:
// some keys are always written at their zero value, some are written as null, and some are left
// out until set, after which even false or "" appears. The updates-feed and workload rows show
// that a query holds only the set fields, in a fixed order, and that a null record adds no query.
ProjectCreate FullProject() {
  ProjectCreate p;
  p.ChatIn = true;
  p.Code = "WEB";
  p.Color = "#ff0000";
  p.CopyFrom = 3;
  p.CrossRelations = false;
  p.Description = "The site";
  p.EstimateScale = "points";
  p.Icon = "globe";
  p.ItemDepth = 2;
  // ItemPrefix set to an empty string still appears as "itemPrefix":"", because the field was set.
  p.ItemPrefix = "";
  p.LeadId = 11;
  // MailIn, CrossRelations and Samples are set to false and still appear in the body. That is how
  // they differ from the NothingSet row, where their keys are absent.
  p.MailIn = false;
  p.Name = "Website";
  p.ParentId = 1;
  p.PhaseGates = true;
  p.Requesters = "members";
  p.Samples = false;
  // Dates are written as zero-padded year-month-day, so Date{2025, 5, 5} becomes "2025-05-05".
  p.Start = Date{2025, 5, 5};
  p.Status = "planned";
  p.Target = Date{2025, 12, 31};
  p.TemplateId = 4;
  p.TimeBillable = true;
  p.Typ = "project";
  // Every field is set here, so the expected body carries all the keys in alphabetical order, from
  // chatIn to url.
  p.Url = "https://x.test/";
  return p;
}

WorkspaceTemplateIn Template() {
  WorkspaceTemplateIn t;
  t.Code = "std";
  t.Description = "Standard";
  // WorkspaceTemplateIn's i18n is null when unset. Here indexing creates
  // {"tr":{"name":"Standart"}}, and isActive and isDefault still go out as false.
  t.I18n["tr"]["name"] = "Standart";
  t.Name = "Standard";
  return t;
}

// The NothingSet row shows which keys are always sent: plain strings and integers as "" and 0, and
// color, icon, the dates and the ids as null. Switches such as samples, chatIn and mailIn are
// absent.
const OpCase kCollection[] = {
    {"PmProjectCreateNothingSet",
     [](auto& c, auto& ctx) { return c.PmProjectCreate(ctx, "acme", ProjectCreate{}); }, "POST",
     "/v1/ws/acme/projects",
     R"({"code":"","color":null,"copyFrom":null,"description":"","estimateScale":"","icon":null,)"
     R"("itemDepth":0,"leadId":null,"name":"","parentId":null,"start":null,"status":"",)"
     R"("target":null,"templateId":null,"typ":""})"},
    {"PmProjectCreateStartAndSamplesFalse",
     [](auto& c, auto& ctx) {
       ProjectCreate p;
       // Setting only Samples to false is enough to make "samples":false appear, between parentId
       // and start.
       p.Samples = false;
       p.Start = Date{2025, 5, 5};
       p.Typ = "programme";  // not one of the values: sent as it is
       return c.PmProjectCreate(ctx, "acme", p);
     },
     "POST", "/v1/ws/acme/projects",
     R"({"code":"","color":null,"copyFrom":null,"description":"","estimateScale":"","icon":null,)"
     R"("itemDepth":0,"leadId":null,"name":"","parentId":null,"samples":false,)"
     R"("start":"2025-05-05","status":"","target":null,"templateId":null,"typ":"programme"})"},
    {"PmProjectCreateEverythingSet",
     [](auto& c, auto& ctx) { return c.PmProjectCreate(ctx, "acme", FullProject()); }, "POST",
     "/v1/ws/acme/projects",
     R"({"chatIn":true,"code":"WEB","color":"#ff0000","copyFrom":3,"crossRelations":false,)"
     R"("description":"The site","estimateScale":"points","icon":"globe","itemDepth":2,)"
     R"("itemPrefix":"","leadId":11,"mailIn":false,"name":"Website","parentId":1,)"
     R"("phaseGates":true,"requesters":"members","samples":false,"start":"2025-05-05",)"
     R"("status":"planned","target":"2025-12-31","templateId":4,"timeBillable":true,)"
     R"("typ":"project","url":"https://x.test/"})"},
    {"PmProjectCreateWithBody",
     [](auto& c, auto& ctx) {
       return c.PmProjectCreateWithBody(ctx, "acme", "application/json", R"({"code":"WEB"})");
     },
     "POST", "/v1/ws/acme/projects", R"({"code":"WEB"})"},
    {"PmApprovalsWaiting", [](auto& c, auto& ctx) { return c.PmApprovalsWaiting(ctx, "acme"); },
     "GET", "/v1/ws/acme/projects/approvals"},
    {"PmProjectInvites", [](auto& c, auto& ctx) { return c.PmProjectInvites(ctx, "acme"); },
     "GET", "/v1/ws/acme/projects/invites"},
    {"PmPersonStats", [](auto& c, auto& ctx) { return c.PmPersonStats(ctx, "acme", 9); }, "GET",
     "/v1/ws/acme/projects/people/9"},
    {"PmPortal", [](auto& c, auto& ctx) { return c.PmPortal(ctx, "acme"); }, "GET",
     "/v1/ws/acme/projects/portal"},
    {"PmProjectRoles", [](auto& c, auto& ctx) { return c.PmProjectRoles(ctx, "acme"); }, "GET",
     "/v1/ws/acme/projects/roles"},
    {"PmProjectTemplates", [](auto& c, auto& ctx) { return c.PmProjectTemplates(ctx, "acme"); },
     "GET", "/v1/ws/acme/projects/templates"},
    {"PmWorkspaceProjectTemplatesFixedSegment",
     [](auto& c, auto& ctx) { return c.PmWorkspaceProjectTemplates(ctx, "acme"); }, "GET",
     "/v1/ws/acme/projects/templates/workspace"},
    {"PmProjectTemplateDelete",
     [](auto& c, auto& ctx) { return c.PmProjectTemplateDelete(ctx, "acme", 3); }, "DELETE",
     "/v1/ws/acme/projects/templates/3"},
    {"PmProjectTemplateUpdateSwitchesFalse",
     [](auto& c, auto& ctx) {
       // With nothing set, isActive and isDefault are still sent as false, which the row's name
       // records.
       return c.PmProjectTemplateUpdate(ctx, "acme", 3, WorkspaceTemplateIn{});
     },
     "PUT", "/v1/ws/acme/projects/templates/3",
     R"({"code":"","description":"","i18n":null,"isActive":false,"isDefault":false,"name":""})"},
    {"PmProjectTemplateUpdate",
     [](auto& c, auto& ctx) { return c.PmProjectTemplateUpdate(ctx, "acme", 3, Template()); },
     "PUT", "/v1/ws/acme/projects/templates/3",
     R"({"code":"std","description":"Standard","i18n":{"tr":{"name":"Standart"}},)"
     R"("isActive":false,"isDefault":false,"name":"Standard"})"},
    {"PmProjectTemplateUpdateWithBody",
     [](auto& c, auto& ctx) {
       return c.PmProjectTemplateUpdateWithBody(ctx, "acme", 3, "application/json", "[]");
     },
     "PUT", "/v1/ws/acme/projects/templates/3", "[]"},
    {"PmUpdatesFeedBeforeAndLimit",
     [](auto& c, auto& ctx) {
       // The query keys come out as before and then limit, giving before=120&limit=20.
       PmUpdatesFeedParams p{.Before = 120, .Limit = 20};
       return c.PmUpdatesFeed(ctx, "acme", &p);
     },
     "GET", "/v1/ws/acme/projects/updates?before=120&limit=20"},
    {"PmUpdatesFeedLimitOnly",
     [](auto& c, auto& ctx) {
       PmUpdatesFeedParams p{.Limit = 20};
       return c.PmUpdatesFeed(ctx, "acme", &p);
     },
     "GET", "/v1/ws/acme/projects/updates?limit=20"},
    {"PmUpdatesFeedNoRecord",
     [](auto& c, auto& ctx) { return c.PmUpdatesFeed(ctx, "acme", nullptr); }, "GET",
     "/v1/ws/acme/projects/updates"},
    {"PmWorkloadEverySet",
     [](auto& c, auto& ctx) {
       // The query order is from, to, project, not alphabetical. The dates use the same
       // year-month-day form as the bodies.
       PmWorkloadParams p{.From = Date{2024, 3, 1}, .To = Date{2024, 3, 31}, .Project = 7};
       return c.PmWorkload(ctx, "acme", &p);
     },
     "GET", "/v1/ws/acme/projects/workload?from=2024-03-01&to=2024-03-31&project=7"},
    {"PmWorkloadProjectOnly",
     [](auto& c, auto& ctx) {
       PmWorkloadParams p{.Project = 7};
       return c.PmWorkload(ctx, "acme", &p);
     },
     "GET", "/v1/ws/acme/projects/workload?project=7"},
    {"PmWorkloadEmptyRecord",
     [](auto& c, auto& ctx) {
       // An empty record gives the bare path, the same as the nullptr row that follows.
       PmWorkloadParams p;
       return c.PmWorkload(ctx, "acme", &p);
     },
     "GET", "/v1/ws/acme/projects/workload"},
    {"PmWorkloadNoRecord",
     [](auto& c, auto& ctx) { return c.PmWorkload(ctx, "acme", nullptr); }, "GET",
     "/v1/ws/acme/projects/workload"},
};

// Runs the collection table; the settings table is run by its own test below.
TEST(ProjectCollectionOps, SendTheirRequests) { ExpectRequests(kCollection); }

// PmSettings shares ProjectCreate's always-sent keys and null keys, but it has no copyFrom,
// templateId, typ or samples keys at all.
const OpCase kSettings[] = {
    {"PmProject", [](auto& c, auto& ctx) { return c.PmProject(ctx, "acme", 5); }, "GET",
     "/v1/ws/acme/projects/5"},
    {"PmProjectUpdateNothingSet",
     [](auto& c, auto& ctx) { return c.PmProjectUpdate(ctx, "acme", 5, PmSettings{}); }, "PUT",
     "/v1/ws/acme/projects/5",
     R"({"code":"","color":null,"description":"","estimateScale":"","icon":null,"itemDepth":0,)"
     R"("leadId":null,"name":"","parentId":null,"start":null,"status":"","target":null})"},
    {"PmProjectUpdateSwitchesSetFalse",
     [](auto& c, auto& ctx) {
       PmSettings s;
       // Every switch here is set to false and every optional string to "", and each still appears
       // in the body. Whether a key is written depends on the field being set, not on its value.
       s.ChatIn = false;
       s.CrossRelations = false;
       s.EstimateScale = "weeks";
       s.MailIn = false;
       s.PhaseGates = false;
       s.Requesters = "";
       // Target is set, so it gives "2026-01-02", while the unset start stays null.
       s.Target = Date{2026, 1, 2};
       s.TimeBillable = false;
       s.Url = "";
       return c.PmProjectUpdate(ctx, "acme", 5, s);
     },
     "PUT", "/v1/ws/acme/projects/5",
     R"({"chatIn":false,"code":"","color":null,"crossRelations":false,"description":"",)"
     R"("estimateScale":"weeks","icon":null,"itemDepth":0,"leadId":null,"mailIn":false,)"
     R"("name":"","parentId":null,"phaseGates":false,"requesters":"","start":null,"status":"",)"
     R"("target":"2026-01-02","timeBillable":false,"url":""})"},
    {"PmProjectUpdateWithBody",
     [](auto& c, auto& ctx) {
       return c.PmProjectUpdateWithBody(ctx, "acme", 5, "text/plain", "settings");
     },
     "PUT", "/v1/ws/acme/projects/5", "settings", "text/plain"},
    {"PmProjectAgentGuide", [](auto& c, auto& ctx) { return c.PmProjectAgentGuide(ctx, "acme", 5); },
     "GET", "/v1/ws/acme/projects/5/agent-guide"},
    {"PmProjectAgentGuideSetEmpty",
     [](auto& c, auto& ctx) { return c.PmProjectAgentGuideSet(ctx, "acme", 5, GuideText{}); },
     "PUT", "/v1/ws/acme/projects/5/agent-guide", R"({"text":""})"},
    {"PmProjectAgentGuideSetWithBody",
     [](auto& c, auto& ctx) {
       // The Markdown text, trailing newline included, is sent unchanged, and text/markdown is
       // named in the row.
       return c.PmProjectAgentGuideSetWithBody(ctx, "acme", 5, "text/markdown", "# Guide\n");
     },
     "PUT", "/v1/ws/acme/projects/5/agent-guide", "# Guide\n", "text/markdown"},
    {"PmProjectAgentRuns", [](auto& c, auto& ctx) { return c.PmProjectAgentRuns(ctx, "acme", 5); },
     "GET", "/v1/ws/acme/projects/5/agent-runs"},
    {"PmProjectAgents", [](auto& c, auto& ctx) { return c.PmProjectAgents(ctx, "acme", 5); },
     "GET", "/v1/ws/acme/projects/5/agents"},
    {"PmProjectArchiveTrue",
     [](auto& c, auto& ctx) {
       // Archived is a plain boolean, so leaving it unset in the next row still sends
       // "archived":false.
       return c.PmProjectArchive(ctx, "acme", 5, PmProjectArchiveJSONRequestBody{.Archived = true});
     },
     "PUT", "/v1/ws/acme/projects/5/archived", R"({"archived":true})"},
    {"PmProjectArchiveFalse",
     [](auto& c, auto& ctx) {
       return c.PmProjectArchive(ctx, "acme", 5, PmProjectArchiveJSONRequestBody{});
     },
     "PUT", "/v1/ws/acme/projects/5/archived", R"({"archived":false})"},
    {"PmProjectArchiveWithBody",
     [](auto& c, auto& ctx) {
       return c.PmProjectArchiveWithBody(ctx, "acme", 5, "application/json", "true");
     },
     "PUT", "/v1/ws/acme/projects/5/archived", "true"},
    {"PmProjectAutomationZero",
     [](auto& c, auto& ctx) { return c.PmProjectAutomation(ctx, "acme", 5, Automation{}); }, "PUT",
     "/v1/ws/acme/projects/5/automation",
     R"({"archiveAfterDays":0,"cycleAuto":false,"cycleCooldownDays":0,"cycleDays":0,)"
     R"("staleAfterDays":0,"staleStateId":null})"},
    {"PmProjectAutomation",
     [](auto& c, auto& ctx) {
       // staleStateId is the only nullable field here: 8 when set, and null in the zero row above.
       // The counters and cycleAuto go out as 0 and false when unset.
       Automation a{.ArchiveAfterDays = 30,
                    .CycleAuto = true,
                    .CycleCooldownDays = 2,
                    .CycleDays = 14,
                    .StaleAfterDays = 60,
                    .StaleStateId = 8};
       return c.PmProjectAutomation(ctx, "acme", 5, a);
     },
     "PUT", "/v1/ws/acme/projects/5/automation",
     R"({"archiveAfterDays":30,"cycleAuto":true,"cycleCooldownDays":2,"cycleDays":14,)"
     R"("staleAfterDays":60,"staleStateId":8})"},
    {"PmProjectAutomationWithBody",
     [](auto& c, auto& ctx) {
       return c.PmProjectAutomationWithBody(ctx, "acme", 5, "application/json", "{}");
     },
     "PUT", "/v1/ws/acme/projects/5/automation", "{}"},
};

TEST(ProjectSettingsOps, SendTheirRequests) { ExpectRequests(kSettings); }

}  // namespace
}  // namespace tavro::api
