// One member of the workspace, OAuth applications, packages, permissions,
// the plan and the caller's preferences: the request each operation sends,
// written out by hand.
#include <gtest/gtest.h>

#include "api/gen/members_oauth.h"
#include "api/gen/packages_plan_prefs.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRequests;

// Checks the requests sent for a single workspace member, OAuth applications, packages,
// permissions, the plan and the caller's preferences, each case listing method, path and body for
// ExpectRequests. kBarePackage is the update body for a package with only kind, name and status
// set; unlike the create body it has no projectId key. Further tests fix the order and escaping of
// query strings and the query-less form of each params record. They also show how unset, empty and
// zero fields appear in bodies.
constexpr const char* kBarePackage =
    R"({"kind":"npm","name":"left-pad","notes":"","purpose":"","status":"banned","tags":null,)"
    R"("url":"","version":""})";

TEST(MemberPackageOps, EachSendsItsRequest) {
  ExpectRequests({
      {"WsMemberDelete", [](auto& c, auto& ctx) { return c.WsMemberDelete(ctx, "acme", 42); },
       "DELETE", "/v1/ws/acme/members/42"},
      {"WsMemberUpdate",
       [](auto& c, auto& ctx) {
         return c.WsMemberUpdate(ctx, "acme", 42, {.RoleId = 3, .Status = "suspended"});
       },
       "PUT", "/v1/ws/acme/members/42", R"({"roleId":3,"status":"suspended"})"},
      {"WsMemberCustomer",
       [](auto& c, auto& ctx) { return c.WsMemberCustomer(ctx, "acme", 42, {.CustomerId = 7}); },
       "PUT", "/v1/ws/acme/members/42/customer", R"({"customerId":7})"},
      {"WsOauthApps", [](auto& c, auto& ctx) { return c.WsOauthApps(ctx, "acme"); }, "GET",
       "/v1/ws/acme/oauth-apps"},
      {"WsOauthAppCreate",
       [](auto& c, auto& ctx) {
         // Name and Url are set in the initializer and RedirectUris afterwards; the body's key
         // order does not follow the order of assignment.
         NewApp a{.Name = "CI", .Url = "https://ci.example.com"};
         a.RedirectUris = {"https://ci.example.com/cb"};
         return c.WsOauthAppCreate(ctx, "acme", a);
       },
       "POST", "/v1/ws/acme/oauth-apps",
       R"({"name":"CI","redirectUris":["https://ci.example.com/cb"],)"
       R"("url":"https://ci.example.com"})"},
      {"WsOauthAppDelete", [](auto& c, auto& ctx) { return c.WsOauthAppDelete(ctx, "acme", 5); },
       "DELETE", "/v1/ws/acme/oauth-apps/5"},
      {"PmPackages",
       [](auto& c, auto& ctx) {
         // Status and Tag are unset, so the query has only projectId, q and kind, and the space in
         // q becomes +.
         PmPackagesParams p{.ProjectId = 12, .Q = "a b", .Kind = "npm"};
         return c.PmPackages(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/packages?projectId=12&q=a+b&kind=npm"},
      {"PmPackageCreate",
       [](auto& c, auto& ctx) {
         // Create writes projectId as null when unset, every unset text field as "" and tags as
         // null.
         return c.PmPackageCreate(ctx, "acme",
                                  {.Kind = "npm", .Name = "left-pad", .Status = "banned"});
       },
       "POST", "/v1/ws/acme/packages",
       R"({"kind":"npm","name":"left-pad","notes":"","projectId":null,"purpose":"",)"
       R"("status":"banned","tags":null,"url":"","version":""})"},
      {"PmPackageDelete", [](auto& c, auto& ctx) { return c.PmPackageDelete(ctx, "acme", 9); },
       "DELETE", "/v1/ws/acme/packages/9"},
      {"PmPackageUpdate",
       [](auto& c, auto& ctx) {
         // The update body is kBarePackage, which carries no projectId key at all.
         return c.PmPackageUpdate(ctx, "acme", 9,
                                  {.Kind = "npm", .Name = "left-pad", .Status = "banned"});
       },
       "PUT", "/v1/ws/acme/packages/9", kBarePackage},
      {"WsPermissions", [](auto& c, auto& ctx) { return c.WsPermissions(ctx, "acme"); }, "GET",
       "/v1/ws/acme/permissions"},
      {"WsPlan", [](auto& c, auto& ctx) { return c.WsPlan(ctx, "acme"); }, "GET",
       "/v1/ws/acme/plan"},
      {"WsPlanCheckout",
       [](auto& c, auto& ctx) {
         // Only Cadence is set, so package is left out of the query.
         WsPlanCheckoutParams p{.Cadence = "annual"};
         return c.WsPlanCheckout(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/plan/checkout?cadence=annual"},
      {"WsMyPrefs", [](auto& c, auto& ctx) { return c.WsMyPrefs(ctx, "acme"); }, "GET",
       "/v1/ws/acme/prefs"},
      {"WsSetMyPrefs",
       [](auto& c, auto& ctx) { return c.WsSetMyPrefs(ctx, "acme", {.ItemOpen = "panel"}); }, "PUT",
       "/v1/ws/acme/prefs", R"({"itemOpen":"panel"})"},
  });
}

// Query pairs follow the params record's field order, not alphabetical order, which puts status
// between q and kind.
TEST(MemberPackageOps, QueriesHoldWhatIsSetInTheRecordsOrder) {
  ExpectRequests({
      {"StatusBetweenQAndKind",
       [](auto& c, auto& ctx) {
         PmPackagesParams p{.ProjectId = 12, .Q = "a b", .Status = "allowed", .Kind = "npm"};
         return c.PmPackages(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/packages?projectId=12&q=a+b&status=allowed&kind=npm"},
      {"TagWithAmpersand",
       [](auto& c, auto& ctx) {
         // The & inside a value becomes %26 so it does not start a new pair.
         PmPackagesParams p{.Tag = "ops&infra"};
         return c.PmPackages(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/packages?tag=ops%26infra"},
      {"CheckoutPackageThenCadence",
       [](auto& c, auto& ctx) {
         // package comes before cadence in the query, the record's order, whatever the order of
         // setting.
         WsPlanCheckoutParams p{.Package = "p", .Cadence = "monthly"};
         return c.WsPlanCheckout(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/plan/checkout?package=p&cadence=monthly"},
      {"SlugWithSlash", [](auto& c, auto& ctx) { return c.WsMemberDelete(ctx, "ac/me", 42); },
       "DELETE", "/v1/ws/ac%2Fme/members/42"},
  });
  // Every case NoQueryCases builds must reach the bare path with no query string; the checkout
  // cases below do the same.
  ExpectRequests(testing::NoQueryCases<PmPackagesParams>(
      [](auto& c, auto& ctx, auto* p) { return c.PmPackages(ctx, "acme", p); }, "GET",
      "/v1/ws/acme/packages"));
  ExpectRequests(testing::NoQueryCases<WsPlanCheckoutParams>(
      [](auto& c, auto& ctx, auto* p) { return c.WsPlanCheckout(ctx, "acme", p); }, "GET",
      "/v1/ws/acme/plan/checkout"));
}

// Unset optional ids such as customerId go out as null, while plain zero values such as roleId 0
// are still written.
TEST(MemberPackageOps, BodiesAsTheirFieldsSay) {
  ExpectRequests({
      {"CustomerClearedIsNull",
       [](auto& c, auto& ctx) { return c.WsMemberCustomer(ctx, "acme", 42, {}); }, "PUT",
       "/v1/ws/acme/members/42/customer", R"({"customerId":null})"},
      {"RedirectUrisNeverSet",
       [](auto& c, auto& ctx) { return c.WsOauthAppCreate(ctx, "acme", {}); }, "POST",
       "/v1/ws/acme/oauth-apps", R"({"name":"","redirectUris":null,"url":""})"},
      {"RedirectUrisEmpty",
       [](auto& c, auto& ctx) {
         // A fresh NewApp sends redirectUris as null, as the case above shows; after fill the list
         // is present and empty, written as [].
         NewApp a;
         a.RedirectUris.fill();
         return c.WsOauthAppCreate(ctx, "acme", a);
       },
       "POST", "/v1/ws/acme/oauth-apps", R"({"name":"","redirectUris":[],"url":""})"},
      {"StatusOutsideTheList",
       [](auto& c, auto& ctx) { return c.WsMemberUpdate(ctx, "acme", 42, {.Status = "gone"}); },
       "PUT", "/v1/ws/acme/members/42", R"({"roleId":0,"status":"gone"})"},
      {"PackageWithProjectAndTags",
       [](auto& c, auto& ctx) {
         // Setting ProjectId writes it as a number, and status x is sent as given.
         PmPackageCreateJSONRequestBody p{.Kind = "saas", .ProjectId = 3, .Status = "x"};
         p.Tags = {"infra"};
         return c.PmPackageCreate(ctx, "acme", p);
       },
       "POST", "/v1/ws/acme/packages",
       R"({"kind":"saas","name":"","notes":"","projectId":3,"purpose":"","status":"x",)"
       R"("tags":["infra"],"url":"","version":""})"},
      {"NewsSeenFollowsItemOpen",
       [](auto& c, auto& ctx) {
         // NewsSeen set to an empty string is still written after itemOpen; left unset, as in the
         // first prefs case, the key is absent.
         return c.WsSetMyPrefs(ctx, "acme", {.ItemOpen = "page", .NewsSeen = ""});
       },
       "PUT", "/v1/ws/acme/prefs", R"({"itemOpen":"page","newsSeen":""})"},
  });
}

}  // namespace
}  // namespace tavro::api
