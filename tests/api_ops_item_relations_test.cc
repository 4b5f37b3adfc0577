// The operations on an item's labels, people, position, publication,
// recurrence and relations: the request each one sends, written out by hand.
#include <gtest/gtest.h>

#include "api/gen/item_relations.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRequests;

using testing::kItemPath;

// Each entry gives the call, the expected method and path under kItemPath, and the exact JSON body
// when one is sent.
TEST(ItemRelationOps, EachSendsItsRequest) {
  ExpectRequests({
      {"PmItemLabelRemove",
       [](auto& c, auto& ctx) { return c.PmItemLabelRemove(ctx, "acme", "ABC-12", 4); }, "DELETE",
       kItemPath + "/labels/4"},
      {"PmItemLinks", [](auto& c, auto& ctx) { return c.PmItemLinks(ctx, "acme", "ABC-12"); },
       "GET", kItemPath + "/links"},
      {"PmItemPeople", [](auto& c, auto& ctx) { return c.PmItemPeople(ctx, "acme", "ABC-12"); },
       "GET", kItemPath + "/people"},
      {"PmItemPersonRemove",
       [](auto& c, auto& ctx) {
         // The person id and the role text become two separate path segments, in that order.
         return c.PmItemPersonRemove(ctx, "acme", "ABC-12", 7, "collaborator");
       },
       "DELETE", kItemPath + "/people/7/collaborator"},
      {"PmItemPersonAdd",
       [](auto& c, auto& ctx) { return c.PmItemPersonAdd(ctx, "acme", "ABC-12", 7, "watcher"); },
       "PUT", kItemPath + "/people/7/watcher"},
      {"PmItemPosition",
       [](auto& c, auto& ctx) {
         // Only After is set, and it is written as a string. PositionWithoutAfterIsNull below
         // shows it written as null when left unset.
         return c.PmItemPosition(ctx, "acme", "ABC-12", {.After = "ABC-3"});
       },
       "PUT", kItemPath + "/position", R"({"after":"ABC-3"})"},
      {"PmItemPublish", [](auto& c, auto& ctx) { return c.PmItemPublish(ctx, "acme", "ABC-12"); },
       "POST", kItemPath + "/publish"},
      {"PmItemRecurStop",
       [](auto& c, auto& ctx) { return c.PmItemRecurStop(ctx, "acme", "ABC-12"); }, "DELETE",
       kItemPath + "/recur"},
      {"PmItemRecur", [](auto& c, auto& ctx) { return c.PmItemRecur(ctx, "acme", "ABC-12"); },
       "GET", kItemPath + "/recur"},
      {"PmItemRecurSet",
       [](auto& c, auto& ctx) {
         // Members are set one by one. In the body, the unset DueDays and Schedule are written as
         // null, while WithChildren, never set, is written as false.
         RecurIn r;
         r.IsActive = true;
         r.Mode = "done";
         // Until is a Date, written as YYYY-MM-DD.
         r.Until = Date{2025, 3, 31};
         return c.PmItemRecurSet(ctx, "acme", "ABC-12", r);
       },
       "PUT", kItemPath + "/recur",
       R"({"dueDays":null,"isActive":true,"mode":"done","schedule":null,)"
       R"("until":"2025-03-31","withChildren":false})"},
      {"PmItemRelations",
       [](auto& c, auto& ctx) { return c.PmItemRelations(ctx, "acme", "ABC-12"); }, "GET",
       kItemPath + "/relations"},
      {"PmItemRelate",
       [](auto& c, auto& ctx) {
         // Inverse and Dependency are unset here and left out of the body entirely, unlike the
         // members written as null elsewhere.
         return c.PmItemRelate(ctx, "acme", "ABC-12", {.Item = "ABC-7", .TypeId = 2});
       },
       "POST", kItemPath + "/relations", R"({"item":"ABC-7","typeId":2})"},
      {"PmItemUnrelate",
       [](auto& c, auto& ctx) { return c.PmItemUnrelate(ctx, "acme", "ABC-12", 5); }, "DELETE",
       kItemPath + "/relations/5"},
      {"PmItemDependency",
       [](auto& c, auto& ctx) {
         // LagDays 0 is still written, so the dependency body always carries both members.
         return c.PmItemDependency(ctx, "acme", "ABC-12", 5, {.LagDays = 0, .Type = "ss"});
       },
       "PUT", kItemPath + "/relations/5/dependency", R"({"lagDays":0,"type":"ss"})"},
      {"PmItemDependencyWithBody",
       [](auto& c, auto& ctx) {
         // The raw body, including its space after the colon, is sent as given, with no
         // reformatting or checking.
         return c.PmItemDependencyWithBody(ctx, "acme", "ABC-12", 5, "application/json",
                                           R"({"lagDays": 1})");
       },
       "PUT", kItemPath + "/relations/5/dependency", R"({"lagDays": 1})"},
  });
}

// The person type is not checked against any list, so owner is sent. Path values are escaped so
// that a slash stays inside one segment as %2F. The item code gets the same escaping.
TEST(ItemRelationOps, PersonTypeIsAnyTextInOneSegment) {
  ExpectRequests({
      {"OutsideTheList",
       [](auto& c, auto& ctx) { return c.PmItemPersonAdd(ctx, "acme", "ABC-12", 7, "owner"); },
       "PUT", kItemPath + "/people/7/owner"},
      {"Slash",
       [](auto& c, auto& ctx) { return c.PmItemPersonRemove(ctx, "acme", "ABC-12", 7, "a/b"); },
       "DELETE", kItemPath + "/people/7/a%2Fb"},
      {"CodeWithSlash", [](auto& c, auto& ctx) { return c.PmItemLinks(ctx, "acme", "a/b"); }, "GET",
       "/v1/ws/acme/items/a%2Fb/links"},
  });
}

// Optional members follow two rules. after, dueDays, schedule and until are written as null when
// unset. inverse and dependency are left out when unset. Once set, even false or zero is written.
TEST(ItemRelationOps, OptionalMembersNullOrLeftOut) {
  ExpectRequests({
      {"PositionWithoutAfterIsNull",
       [](auto& c, auto& ctx) { return c.PmItemPosition(ctx, "acme", "ABC-12", {}); }, "PUT",
       kItemPath + "/position", R"({"after":null})"},
      {"RelateInverseFalseIsWritten",
       [](auto& c, auto& ctx) {
         return c.PmItemRelate(ctx, "acme", "ABC-12",
                               {.Inverse = false, .Item = "ABC-7", .TypeId = 2});
       },
       "POST", kItemPath + "/relations", R"({"inverse":false,"item":"ABC-7","typeId":2})"},
      {"RelateWithDependencyFirst",
       [](auto& c, auto& ctx) {
         // Dependency is assigned after construction. Because keys are alphabetical, dependency
         // comes first in the body.
         PmItemRelateJSONRequestBody b{.Item = "ABC-7", .TypeId = 2};
         b.Dependency = Dependency{.LagDays = 0, .Type = "fs"};
         return c.PmItemRelate(ctx, "acme", "ABC-12", b);
       },
       "POST", kItemPath + "/relations",
       R"({"dependency":{"lagDays":0,"type":"fs"},"item":"ABC-7","typeId":2})"},
      {"RecurEverythingSet",
       [](auto& c, auto& ctx) {
         // DueDays 0 and IsActive false are written as given. Until is left unset and written as
         // null.
         RecurIn r{.DueDays = 0,
                   .IsActive = false,
                   .Mode = "schedule",
                   .Schedule = "0 9 * * 1",
                   .WithChildren = true};
         return c.PmItemRecurSet(ctx, "acme", "ABC-12", r);
       },
       "PUT", kItemPath + "/recur",
       R"({"dueDays":0,"isActive":false,"mode":"schedule","schedule":"0 9 * * 1",)"
       R"("until":null,"withChildren":true})"},
  });
}

}  // namespace
}  // namespace tavro::api
