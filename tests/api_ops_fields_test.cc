// The raw operations of the workspace's export and its custom fields, with
// their options and scopes: the exact request of each, against the loopback
// fake service, with bodies written out by hand.
#include <gtest/gtest.h>

#include "api/gen/fields.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRequests;

// Builds the one fully populated FieldIn shared by the create and update cases, and kPriority is
// the exact body both must send. The test walks the export and every field operation through
// ExpectRequests. Its bodies show members in name order, map keys sorted, and nullable members
// written as null when unset. Optional ones such as parentId are left out until set, even when set
// to 0. Path texts such as a scope table are escaped as single segments.
FieldIn Priority() {
  FieldIn f{.Code = "prio",
            .Config = json::Value::Object{{"scale", 5}},
            .Default = "low",
            .Description = "How soon",
            .Name = "Priority",
            .Order = 2,
            .ReadPerm = "all",
            .Required = true,
            .Rules = {Rule{.Expr = "x > 0", .Message = {{"tr", "pozitif"}, {"en", "positive"}}},
                      Rule{}},
            .Type = "select",
            .WritePerm = "admins"};
  // operator[] creates the inner tr map on first use, leaving tr with a single name entry.
  f.I18n["tr"]["name"] = "Öncelik";
  // An explicitly empty map for de is written as {} in the body rather than dropped.
  f.I18n["de"] = json::Table<std::string>::Map{};
  return f;
}

const std::string kPriority =
    R"({"code":"prio","config":{"scale":5},"default":"low","description":"How soon","i18n":{"de":{},"tr":{"name":"Öncelik"}},"name":"Priority","order":2,"readPerm":"all","required":true,"rules":[{"expr":"x \u003e 0","message":{"en":"positive","tr":"pozitif"}},{"expr":"","message":null}],"type":"select","writePerm":"admins"})";

// Besides the export, covers field create, order, purge, update, archive and restore, the field
// options and the field scopes.
TEST(FieldOps, Requests) {
  ExpectRequests({
      {"WsExport", [](auto& c, auto& ctx) { return c.WsExport(ctx, "acme"); }, "GET",
       "/v1/ws/acme/export"},
      {"PmFields", [](auto& c, auto& ctx) { return c.PmFields(ctx, "acme"); }, "GET",
       "/v1/ws/acme/fields"},
      {"PmFieldCreate with nothing set",
       [](auto& c, auto& ctx) { return c.PmFieldCreate(ctx, "acme", {}); }, "POST",
       "/v1/ws/acme/fields",
       R"({"code":"","config":null,"default":"","description":"","i18n":null,"name":"","order":0,"readPerm":"","required":false,"rules":null,"type":"","writePerm":""})"},
      {"PmFieldCreate", [](auto& c, auto& ctx) { return c.PmFieldCreate(ctx, "acme", Priority()); },
       "POST", "/v1/ws/acme/fields", kPriority},
      {"PmFieldOrder",
       [](auto& c, auto& ctx) {
         return c.PmFieldOrder(ctx, "acme", {.Ids = {3, 1, 2}});
       },
       "PUT", "/v1/ws/acme/fields/order", R"({"ids":[3,1,2]})"},
      {"PmFieldOrder without a list",
       [](auto& c, auto& ctx) { return c.PmFieldOrder(ctx, "acme", {}); }, "PUT",
       "/v1/ws/acme/fields/order", R"({"ids":null})"},
      {"PmFieldOrder with an empty list",
       [](auto& c, auto& ctx) {
         // An empty list is sent as [], while the unset list in the case above is sent as null.
         return c.PmFieldOrder(ctx, "acme", {.Ids = std::vector<std::int64_t>{}});
       },
       "PUT", "/v1/ws/acme/fields/order", R"({"ids":[]})"},
      {"PmFieldPurge", [](auto& c, auto& ctx) { return c.PmFieldPurge(ctx, "acme", 5); }, "DELETE",
       "/v1/ws/acme/fields/5"},
      {"PmFieldUpdate",
       [](auto& c, auto& ctx) { return c.PmFieldUpdate(ctx, "acme", 5, Priority()); }, "PUT",
       "/v1/ws/acme/fields/5", kPriority},
      {"PmFieldArchive", [](auto& c, auto& ctx) { return c.PmFieldArchive(ctx, "acme", 5); },
       "POST", "/v1/ws/acme/fields/5/archive"},
      {"PmFieldOptionCreate without a parent",
       [](auto& c, auto& ctx) {
         // Without a parent, parentId is left out, while the unset color and i18n are written as
         // null.
         return c.PmFieldOptionCreate(ctx, "acme", 5, {.Code = "lo", .Name = "Low"});
       },
       "POST", "/v1/ws/acme/fields/5/options",
       R"({"code":"lo","color":null,"i18n":null,"name":"Low"})"},
      {"PmFieldOptionCreate under parent 0",
       [](auto& c, auto& ctx) {
         // ParentId 0 is still written, so zero stays distinct from having no parent.
         return c.PmFieldOptionCreate(ctx, "acme", 5,
                                      {.Code = "lo",
                                       .Color = "#0f0",
                                       .I18n = {{"tr", "Düşük"}},
                                       .Name = "Low",
                                       .ParentId = 0});
       },
       "POST", "/v1/ws/acme/fields/5/options",
       R"({"code":"lo","color":"#0f0","i18n":{"tr":"Düşük"},"name":"Low","parentId":0})"},
      {"PmFieldOptionUpdate without a colour",
       [](auto& c, auto& ctx) { return c.PmFieldOptionUpdate(ctx, "acme", 5, 9, {}); }, "PUT",
       "/v1/ws/acme/fields/5/options/9",
       R"({"code":"","color":null,"i18n":null,"isActive":false,"name":"","order":0})"},
      {"PmFieldOptionUpdate",
       [](auto& c, auto& ctx) {
         // An empty colour text is sent as "" rather than null, and the unset i18n stays null.
         return c.PmFieldOptionUpdate(ctx, "acme", 5, 9,
                                      {.Code = "hi",
                                       .Color = "",
                                       .IsActive = true,
                                       .Name = "High",
                                       .Order = 1,
                                       .ParentId = 4});
       },
       "PUT", "/v1/ws/acme/fields/5/options/9",
       R"({"code":"hi","color":"","i18n":null,"isActive":true,"name":"High","order":1,"parentId":4})"},
      {"PmFieldRestore", [](auto& c, auto& ctx) { return c.PmFieldRestore(ctx, "acme", 5); },
       "POST", "/v1/ws/acme/fields/5/restore"},
      {"PmFieldScopeAdd sends a table outside its values as it is",
       [](auto& c, auto& ctx) {
         // The table text "pmx" is sent without being checked against a set of values.
         return c.PmFieldScopeAdd(ctx, "acme", 5, {.ScopeId = 12, .Table = "pmx"});
       },
       "POST", "/v1/ws/acme/fields/5/scopes", R"({"scopeId":12,"table":"pmx"})"},
      {"PmFieldScopeRemove",
       [](auto& c, auto& ctx) { return c.PmFieldScopeRemove(ctx, "acme", 7, "pmtype", 12); },
       "DELETE", "/v1/ws/acme/fields/7/scopes/pmtype/12"},
      {"PmFieldScopeRemove sends a table outside its values, escaped",
       [](auto& c, auto& ctx) { return c.PmFieldScopeRemove(ctx, "a/b", 7, "pm/x y", 12); },
       "DELETE", "/v1/ws/a%2Fb/fields/7/scopes/pm%2Fx%20y/12"},
  });
}

}  // namespace
}  // namespace tavro::api
