// A project's automations and baselines: the exact request each sends, the
// runs' query, AutoAction's members that go out only when set, and the
// non-finite number that stops an automation before it is sent.
#include <gtest/gtest.h>

#include <limits>

#include "api/gen/automations.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRefused;
using testing::ExpectRequests;
using testing::OpCase;
using testing::RefusedCase;

// Used by both PmAutoCreate and PmAutoUpdate below, so both must send kMoveWhenDoneJSON.
AutoIn MoveWhenDone() {
  AutoIn a;
  // The first action sets only StateId and Type, so only those keys appear for it. The second sets
  // UserIds to an empty list, which is written as "userIds":[] rather than left out.
  a.Actions = {AutoAction{.StateId = 4, .Type = "move"},
               AutoAction{.Type = "notify", .UserIds = json::List<std::int64_t>(std::vector<std::int64_t>{})}};
  a.ChangedFields = {"state"};
  a.Condition = "state = done";
  // Event kinds keep the order given; "item.updated" stays before "item.created" in the JSON.
  a.EventKinds = {"item.updated", "item.created"};
  a.IsActive = true;
  a.Name = "Tidy";
  a.Trigger = "event";
  return a;
}

// Top-level keys appear in byte order. Schedule is unset but still written as null, while an unset
// member of an action is left out.
constexpr const char* kMoveWhenDoneJSON =
    R"({"actions":[{"stateId":4,"type":"move"},{"type":"notify","userIds":[]}],)"
    R"("changedFields":["state"],"condition":"state = done",)"
    R"("eventKinds":["item.updated","item.created"],"isActive":true,"name":"Tidy",)"
    R"("schedule":null,"trigger":"event"})";

// Every AutoAction member is set, most of them to false, 0 or "". Each still appears in the JSON,
// so being set, not the value, decides whether a member is written.
AutoIn EveryActionMember() {
  AutoAction act;
  act.AsChild = false;
  act.Body = "";
  // "b" is inserted before "a", yet the JSON writes "fields":{"a":1,"b":"x"}, so map keys come out
  // in byte order.
  act.Fields.emplace()["b"] = "x";
  (*act.Fields)["a"] = 1;
  act.StateId = 0;
  act.Title = "";
  act.ToActor = false;
  act.ToOwner = true;
  act.Type = "create";
  act.TypeId = 2;
  act.Url = "";
  act.UserId = 0;
  act.UserIds = {3};
  AutoIn a;
  a.Actions = {act};
  // fill() gives ChangedFields and EventKinds a value, so each is written as [], where an AutoIn{}
  // writes null.
  a.ChangedFields.fill();
  a.EventKinds.fill();
  a.Schedule = "0 9 * * 1";
  a.Trigger = "schedule";
  return a;
}

// Each entry gives a case name, the call, the method and the path with its query, then an optional
// body and an optional content type. PmAutoCreateNothingSet shows that an empty AutoIn writes
// every top-level key as null, "", or false.
const OpCase kAutomations[] = {
    {"PmAutos", [](auto& c, auto& ctx) { return c.PmAutos(ctx, "acme", 5); }, "GET",
     "/v1/ws/acme/projects/5/autos"},
    {"PmAutoCreateNothingSet",
     [](auto& c, auto& ctx) { return c.PmAutoCreate(ctx, "acme", 5, AutoIn{}); }, "POST",
     "/v1/ws/acme/projects/5/autos",
     R"({"actions":null,"changedFields":null,"condition":"","eventKinds":null,"isActive":false,)"
     R"("name":"","schedule":null,"trigger":""})"},
    {"PmAutoCreate",
     [](auto& c, auto& ctx) { return c.PmAutoCreate(ctx, "acme", 5, MoveWhenDone()); }, "POST",
     "/v1/ws/acme/projects/5/autos", kMoveWhenDoneJSON},
    {"PmAutoCreateEveryActionMemberSet",
     [](auto& c, auto& ctx) { return c.PmAutoCreate(ctx, "acme", 5, EveryActionMember()); },
     "POST", "/v1/ws/acme/projects/5/autos",
     R"({"actions":[{"asChild":false,"body":"","fields":{"a":1,"b":"x"},"stateId":0,"title":"",)"
     R"("toActor":false,"toOwner":true,"type":"create","typeId":2,"url":"","userId":0,)"
     R"("userIds":[3]}],"changedFields":[],"condition":"","eventKinds":[],"isActive":false,)"
     R"("name":"","schedule":"0 9 * * 1","trigger":"schedule"})"},
    {"PmAutoCreateWithBody",
     [](auto& c, auto& ctx) {
       // A WithBody member sends the given bytes and content type as they are.
       return c.PmAutoCreateWithBody(ctx, "acme", 5, "application/json", R"({"name":"x"})");
     },
     "POST", "/v1/ws/acme/projects/5/autos", R"({"name":"x"})"},
    {"PmAutoRunsAutoAndLimit",
     [](auto& c, auto& ctx) {
       // The query writes auto before limit, giving "?auto=3&limit=50".
       PmAutoRunsParams p{.Auto = 3, .Limit = 50};
       return c.PmAutoRuns(ctx, "acme", 5, &p);
     },
     "GET", "/v1/ws/acme/projects/5/autos/runs?auto=3&limit=50"},
    {"PmAutoRunsLimitOnly",
     [](auto& c, auto& ctx) {
       PmAutoRunsParams p{.Limit = 50};
       return c.PmAutoRuns(ctx, "acme", 5, &p);
     },
     "GET", "/v1/ws/acme/projects/5/autos/runs?limit=50"},
    {"PmAutoRunsEmptyRecord",
     [](auto& c, auto& ctx) {
       // Both fields are unset, so an empty record gives no query, the same as a null record.
       PmAutoRunsParams p;
       return c.PmAutoRuns(ctx, "acme", 5, &p);
     },
     "GET", "/v1/ws/acme/projects/5/autos/runs"},
    {"PmAutoRunsNoRecord",
     [](auto& c, auto& ctx) { return c.PmAutoRuns(ctx, "acme", 5, nullptr); }, "GET",
     "/v1/ws/acme/projects/5/autos/runs"},
    {"PmAutoDelete", [](auto& c, auto& ctx) { return c.PmAutoDelete(ctx, "acme", 5, 3); },
     "DELETE", "/v1/ws/acme/projects/5/autos/3"},
    {"PmAutoUpdate",
     [](auto& c, auto& ctx) { return c.PmAutoUpdate(ctx, "acme", 5, 3, MoveWhenDone()); }, "PUT",
     "/v1/ws/acme/projects/5/autos/3", kMoveWhenDoneJSON},
    {"PmAutoUpdateWithBody",
     [](auto& c, auto& ctx) {
       // Neither a non-JSON content type nor a non-JSON body is refused by the WithBody member.
       return c.PmAutoUpdateWithBody(ctx, "acme", 5, 3, "text/plain", "on");
     },
     "PUT", "/v1/ws/acme/projects/5/autos/3", "on", "text/plain"},
    {"PmBaselines", [](auto& c, auto& ctx) { return c.PmBaselines(ctx, "acme", 5); }, "GET",
     "/v1/ws/acme/projects/5/baselines"},
    {"PmBaselineTakeEmptyName",
     [](auto& c, auto& ctx) {
       // An empty name is still written, as "name":"".
       return c.PmBaselineTake(ctx, "acme", 5, PmBaselineTakeJSONRequestBody{});
     },
     "POST", "/v1/ws/acme/projects/5/baselines", R"({"name":""})"},
    {"PmBaselineTakeWithBody",
     [](auto& c, auto& ctx) {
       // A bare JSON string is a valid body for the raw member and goes out unchanged.
       return c.PmBaselineTakeWithBody(ctx, "acme", 5, "application/json", R"("Q1")");
     },
     "POST", "/v1/ws/acme/projects/5/baselines", R"("Q1")"},
    {"PmBaselineDelete", [](auto& c, auto& ctx) { return c.PmBaselineDelete(ctx, "acme", 5, 2); },
     "DELETE", "/v1/ws/acme/projects/5/baselines/2"},
    {"PmBaselineCompare",
     [](auto& c, auto& ctx) { return c.PmBaselineCompare(ctx, "acme", 5, 2); }, "GET",
     "/v1/ws/acme/projects/5/baselines/2/compare"},
};

TEST(AutomationOps, SendTheirRequests) { ExpectRequests(kAutomations); }

// Builds a single "set" action whose one field carries v. A non-finite double cannot be written as
// JSON, so the call fails before sending.
AutoIn WithFieldValue(double v) {
  AutoIn a;
  AutoAction act{.Type = "set"};
  act.Fields.emplace()["estimate"] = v;
  a.Actions = {act};
  return a;
}

// Each entry gives a case name, the call, and the exact error text expected; NaN and positive
// infinity give different texts.
const RefusedCase kUnwritable[] = {
    {"PmAutoCreateNaN",
     [](auto& c, auto& ctx) {
       return c.PmAutoCreate(ctx, "acme", 5,
                             WithFieldValue(std::numeric_limits<double>::quiet_NaN()));
     },
     "json: unsupported value: NaN"},
    {"PmAutoUpdateInfinity",
     [](auto& c, auto& ctx) {
       return c.PmAutoUpdate(ctx, "acme", 5, 3,
                             WithFieldValue(std::numeric_limits<double>::infinity()));
     },
     "json: unsupported value: +Inf"},
};

TEST(AutomationOps, NonFiniteFieldValueSendsNothing) { ExpectRefused(kUnwritable); }

}  // namespace
}  // namespace tavro::api
