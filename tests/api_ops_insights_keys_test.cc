// The workspace's insights, invitations, join domains and API keys: the
// request each operation sends, written out by hand.
#include <gtest/gtest.h>

#include "api/gen/insights_invites.h"
#include "api/gen/join_domains_keys.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRefused;
using testing::ExpectRequests;

using testing::kBadEmail;

// Each entry gives the call, the expected method and path, and the exact JSON body when the
// operation sends one.
TEST(InsightKeyOps, EachSendsItsRequest) {
  ExpectRequests({
      {"PmInsights",
       [](auto& c, auto& ctx) {
         // Dates are written as YYYY-MM-DD. ProjectId is unset and so absent from the query.
         PmInsightsParams p{.From = {2024, 3, 1}, .To = {2024, 3, 31}};
         return c.PmInsights(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/insights?from=2024-03-01&to=2024-03-31"},
      {"PmInsightsExport", [](auto& c, auto& ctx) { return c.PmInsightsExport(ctx, "acme"); },
       "GET", "/v1/ws/acme/insights/export"},
      {"WsInvites", [](auto& c, auto& ctx) { return c.WsInvites(ctx, "acme"); }, "GET",
       "/v1/ws/acme/invites"},
      {"WsInvite", [](auto& c, auto& ctx) { return c.WsInvite(ctx, "acme", {.RoleId = 3}); },
       "POST", "/v1/ws/acme/invites", R"({"roleId":3})"},
      {"WsInviteRevoke", [](auto& c, auto& ctx) { return c.WsInviteRevoke(ctx, "acme", 9); },
       "DELETE", "/v1/ws/acme/invites/9"},
      {"WsJoinDomains", [](auto& c, auto& ctx) { return c.WsJoinDomains(ctx, "acme"); }, "GET",
       "/v1/ws/acme/join-domains"},
      {"WsJoinDomainAdd",
       [](auto& c, auto& ctx) {
         // Both members are set, and the body lists them alphabetically: domain before roleId.
         return c.WsJoinDomainAdd(ctx, "acme", {.Domain = "example.com", .RoleId = 3});
       },
       "POST", "/v1/ws/acme/join-domains", R"({"domain":"example.com","roleId":3})"},
      {"WsJoinDomainRemove",
       [](auto& c, auto& ctx) { return c.WsJoinDomainRemove(ctx, "acme", "example.com"); },
       "DELETE", "/v1/ws/acme/join-domains/example.com"},
      {"WsJoinDomainVerify",
       [](auto& c, auto& ctx) { return c.WsJoinDomainVerify(ctx, "acme", "example.com"); }, "POST",
       "/v1/ws/acme/join-domains/example.com/verify"},
      {"WsKeys", [](auto& c, auto& ctx) { return c.WsKeys(ctx, "acme"); }, "GET",
       "/v1/ws/acme/keys"},
      {"WsKeyCreate",
       [](auto& c, auto& ctx) {
         // The eight time values are year, month, day, hour, minute, second, nanoseconds and
         // offset in seconds east, as the HalfASecondTwoHoursEast case below shows. A zero offset
         // is written as Z.
         WorkspaceKeyIn k{.ExpiresAt = {2025, 3, 1, 12, 0, 0, 0, 0},
                          .Name = "build",
                          .ReadOnly = true,
                          .RoleId = 3};
         // Scopes is assigned after construction. The expected body keeps s1 and s2 in the order
         // given.
         k.Scopes = {"s1", "s2"};
         return c.WsKeyCreate(ctx, "acme", k);
       },
       "POST", "/v1/ws/acme/keys",
       R"({"expiresAt":"2025-03-01T12:00:00Z","name":"build","readOnly":true,"roleId":3,)"
       R"("scopes":["s1","s2"]})"},
      {"WsKeyGrantable", [](auto& c, auto& ctx) { return c.WsKeyGrantable(ctx, "acme"); }, "GET",
       "/v1/ws/acme/keys/grantable"},
      {"WsKeyRevoke", [](auto& c, auto& ctx) { return c.WsKeyRevoke(ctx, "acme", 8); }, "DELETE",
       "/v1/ws/acme/keys/8"},
      {"WsKeyScopes", [](auto& c, auto& ctx) { return c.WsKeyScopes(ctx, "acme", 8, {}); }, "PUT",
       "/v1/ws/acme/keys/8/scopes", R"({"scopes":null})"},
  });
}

// From and To are always written, even when left at their default, which prints as 0001-01-01.
// ProjectId appears only when set, and then after the dates.
TEST(InsightKeyOps, InsightDatesAlwaysWrittenProjectOnlyWhenSet) {
  ExpectRequests({
      {"WithProject",
       [](auto& c, auto& ctx) {
         // All three members are set, so the query ends with projectId=4 after the two dates.
         PmInsightsParams p{.From = {2024, 3, 1}, .To = {2024, 3, 31}, .ProjectId = 4};
         return c.PmInsights(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/insights?from=2024-03-01&to=2024-03-31&projectId=4"},
      {"DatesNeverSet",
       [](auto& c, auto& ctx) {
         // A default record writes both dates as 0001-01-01, not an empty value. Only the null
         // record in NoRecord leaves the query out.
         PmInsightsParams p;
         return c.PmInsights(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/insights?from=0001-01-01&to=0001-01-01"},
      {"NoRecord", [](auto& c, auto& ctx) { return c.PmInsights(ctx, "acme", nullptr); }, "GET",
       "/v1/ws/acme/insights"},
  });
}

// The typed invite call parses the e-mail as an address. A display-name form is reduced to the
// bare address in the body. Text that does not parse as exactly one address is refused with
// kBadEmail.
TEST(InsightKeyOps, InviteAddressIsCheckedAndWrittenBare) {
  // invite builds a call for a given address, so the cases differ only in the e-mail. The inner
  // lambda captures email by value because it outlives the argument.
  auto invite = [](std::string email) {
    return [email](const Client& c, const Context& ctx) {
      return c.WsInvite(ctx, "acme", {.Email = email, .RoleId = 3});
    };
  };
  ExpectRequests({
      {"DisplayName", invite("Ada Lovelace <ada@example.com>"), "POST", "/v1/ws/acme/invites",
       R"({"email":"ada@example.com","roleId":3})"},
      {"WithBodyChecksNothing",
       [](auto& c, auto& ctx) {
         // The WithBody variant takes a content type and a raw body and sends them as given. The
         // one-word address that the typed call refuses passes through unchanged here.
         return c.WsInviteWithBody(ctx, "acme", "application/json", R"({"email":"ada"})");
       },
       "POST", "/v1/ws/acme/invites", R"({"email":"ada"})"},
  });
  // Refused cases give the expected error text in place of a method, path and body.
  ExpectRefused({
      {"Empty", invite(""), kBadEmail},
      {"OneWord", invite("ada"), kBadEmail},
  });
}

TEST(InsightKeyOps, KeyBodiesAsTheirFieldsSay) {
  // A default key writes every member. The zero time becomes 0001-01-01T00:00:00Z, along with an
  // empty name, readOnly false, roleId 0 and scopes null.
  ExpectRequests({
      {"NothingSet", [](auto& c, auto& ctx) { return c.WsKeyCreate(ctx, "acme", {}); }, "POST",
       "/v1/ws/acme/keys",
       R"({"expiresAt":"0001-01-01T00:00:00Z","name":"","readOnly":false,"roleId":0,)"
       R"("scopes":null})"},
      {"HalfASecondTwoHoursEast",
       [](auto& c, auto& ctx) {
         // 500000000 nanoseconds is written as .5, with trailing zeros dropped. 2 * 3600 = 7200
         // seconds of offset is written as +02:00.
         return c.WsKeyCreate(ctx, "acme",
                              {.ExpiresAt = {2025, 3, 1, 12, 0, 0, 500000000, 2 * 3600}});
       },
       "POST", "/v1/ws/acme/keys",
       R"({"expiresAt":"2025-03-01T12:00:00.5+02:00","name":"","readOnly":false,)"
       R"("roleId":0,"scopes":null})"},
      {"ScopesEmpty",
       [](auto& c, auto& ctx) {
         KeyScopes s;
         // fill() makes Scopes set but empty, so it is written [] instead of the null that the
         // default {} gives in EachSendsItsRequest.
         s.Scopes.fill();
         return c.WsKeyScopes(ctx, "acme", 8, s);
       },
       "PUT", "/v1/ws/acme/keys/8/scopes", R"({"scopes":[]})"},
  });
  ExpectRefused({
      {"ExpiryInYear10000",
       [](auto& c, auto& ctx) {
         // Years are written with four digits, so year 10000 is refused with the range error
         // instead of being sent.
         return c.WsKeyCreate(ctx, "acme", {.ExpiresAt = {10000, 1, 1, 0, 0, 0, 0, 0}});
       },
       "year outside of range [0,9999]"},
  });
}

}  // namespace
}  // namespace tavro::api
