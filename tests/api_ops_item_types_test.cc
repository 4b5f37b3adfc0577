// The workspace's item types: the exact request each operation sends, the
// nested translations in key order, and a type's defaults, each left out
// unless set and written when set, 0 included.
#include <gtest/gtest.h>

#include "api/gen/item_types.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRequests;
using testing::OpCase;

// Checks that each item-type operation of the client sends the method, path and body listed beside
// it, with kTypes holding one case per operation and a single ExpectRequests call running them
// all. Bug builds the type most bodies use, and only IsActive varies between calls. The expected
// bodies show that I18n is null until touched and is written in key order at both levels. They
// also show that TypeRules defaults are left out unless set.
TypeIn Bug(bool active) {
  return TypeIn{.Code = "bug", .Color = "#f00", .Icon = "bug", .IsActive = active, .Name = "Bug"};
}

// Each entry gives a name, the call, the HTTP method, the path and, where one is sent, the body; a
// sixth value, where given, matches the content type the call passed.
const OpCase kTypes[] = {
    {"PmTypes", [](auto& c, auto& ctx) { return c.PmTypes(ctx, "acme"); }, "GET",
     "/v1/ws/acme/types"},
    {"PmTypeCreateActiveNoTranslations",
     [](auto& c, auto& ctx) { return c.PmTypeCreate(ctx, "acme", Bug(true)); }, "POST",
     "/v1/ws/acme/types",
     R"({"code":"bug","color":"#f00","i18n":null,"icon":"bug","isActive":true,"name":"Bug"})"},
    {"PmTypeCreateTranslationsSorted",
     [](auto& c, auto& ctx) {
       TypeIn t = Bug(true);
       // Inserted tr before de and plural before name, yet the expected body lists de then tr and
       // name then plural, so the map is written sorted at both levels.
       t.I18n["tr"]["name"] = "Hata";
       t.I18n["de"]["plural"] = "Fehler";
       t.I18n["de"]["name"] = "Fehler";
       return c.PmTypeCreate(ctx, "acme", t);
     },
     "POST", "/v1/ws/acme/types",
     R"({"code":"bug","color":"#f00","i18n":{"de":{"name":"Fehler","plural":"Fehler"},)"
     R"("tr":{"name":"Hata"}},"icon":"bug","isActive":true,"name":"Bug"})"},
    {"PmTypeCreateEmptyTranslations",
     [](auto& c, auto& ctx) {
       TypeIn t;
       // fill makes the map present but empty, so it is written as {} instead of the null an
       // untouched map gives; every other field keeps its zero value and is still written.
       t.I18n.fill();
       return c.PmTypeCreate(ctx, "acme", t);
     },
     "POST", "/v1/ws/acme/types",
     R"({"code":"","color":"","i18n":{},"icon":"","isActive":false,"name":""})"},
    {"PmTypeCreateWithBody",
     [](auto& c, auto& ctx) {
       // The WithBody form sends the given text unchanged as the body, with no check against the
       // type's fields.
       return c.PmTypeCreateWithBody(ctx, "acme", "application/json", R"({"code":"bug"})");
     },
     "POST", "/v1/ws/acme/types", R"({"code":"bug"})"},
    {"PmTypeDelete", [](auto& c, auto& ctx) { return c.PmTypeDelete(ctx, "acme", 6); }, "DELETE",
     "/v1/ws/acme/types/6"},
    {"PmTypeUpdateInactive",
     [](auto& c, auto& ctx) { return c.PmTypeUpdate(ctx, "acme", 6, Bug(false)); }, "PUT",
     "/v1/ws/acme/types/6",
     R"({"code":"bug","color":"#f00","i18n":null,"icon":"bug","isActive":false,"name":"Bug"})"},
    {"PmTypeUpdateWithBody",
     [](auto& c, auto& ctx) {
       // A content type other than JSON goes through as given, which is why this case names
       // text/plain as its sixth value.
       return c.PmTypeUpdateWithBody(ctx, "acme", 6, "text/plain", "bug");
     },
     "PUT", "/v1/ws/acme/types/6", "bug", "text/plain"},
    {"PmTypeRulesNothingSet",
     [](auto& c, auto& ctx) { return c.PmTypeRules(ctx, "acme", 6, TypeRules{}); }, "PUT",
     "/v1/ws/acme/types/6/rules", R"({"defaults":{},"requiredFields":null})"},
    {"PmTypeRulesDueDaysAndPriority",
     [](auto& c, auto& ctx) {
       // Only DueDays and Priority are set, so defaults holds just those two keys; a
       // RequiredFields list with a value is written as an array.
       TypeRules r{.Defaults = {.DueDays = 3, .Priority = "high"}, .RequiredFields = {"estimate"}};
       return c.PmTypeRules(ctx, "acme", 6, r);
     },
     "PUT", "/v1/ws/acme/types/6/rules",
     R"({"defaults":{"dueDays":3,"priority":"high"},"requiredFields":["estimate"]})"},
    {"PmTypeRulesZeroDueDaysWritten",
     [](auto& c, auto& ctx) {
       // DueDays set to 0 is still written, so a set default is told apart from an unset one by
       // presence, not by value.
       TypeRules r{.Defaults = {.DueDays = 0}};
       // fill gives an empty but present list, written as [] instead of the null of the first
       // rules case.
       r.RequiredFields.fill();
       return c.PmTypeRules(ctx, "acme", 6, r);
     },
     "PUT", "/v1/ws/acme/types/6/rules", R"({"defaults":{"dueDays":0},"requiredFields":[]})"},
    {"PmTypeRulesEveryDefault",
     [](auto& c, auto& ctx) {
       // Description is set to an empty string and still appears as "", because being set, not
       // being non-empty, decides whether a default key is written; priority someday is sent as
       // given.
       TypeRules r{.Defaults = {.Description = "",
                                .DueDays = 1,
                                .Estimate = "2h",
                                .OwnerId = 5,
                                .Priority = "someday"}};
       return c.PmTypeRules(ctx, "acme", 6, r);
     },
     "PUT", "/v1/ws/acme/types/6/rules",
     R"({"defaults":{"description":"","dueDays":1,"estimate":"2h","ownerId":5,)"
     R"("priority":"someday"},"requiredFields":null})"},
    {"PmTypeRulesWithBody",
     [](auto& c, auto& ctx) {
       return c.PmTypeRulesWithBody(ctx, "acme", 6, "application/json", "{}");
     },
     "PUT", "/v1/ws/acme/types/6/rules", "{}"},
};

TEST(ItemTypeOps, SendTheirRequests) { ExpectRequests(kTypes); }

}  // namespace
}  // namespace tavro::api
