// The workspace's insights, invitations, join domains and API keys: the
// request each operation sends, written out by hand.
#include <gtest/gtest.h>

#include "api/gen/insights_invites.h"
#include "api/gen/join_domains_keys.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::Refuses;
using testing::Sends;
using testing::SendsJSON;

// Refusal text that every Refuses case for the invitation address expects when the address does
// not reduce to one bare address.
constexpr const char* kBadEmail = "email: failed to pass regex validation";

// Each case pairs a call on the generated client with the method, target and, for SendsJSON, the
// exact body expected; one case per operation covers the whole group.
TEST(InsightKeyOps, EachSendsItsRequest) {
  testing::RunOpCases({
      Sends("PmInsights",
            [](auto& c, auto& ctx) {
              // Dates go out zero-padded as year-month-day, with from before to: {2024, 3, 1}
              // becomes from=2024-03-01.
              PmInsightsParams p{.From = {2024, 3, 1}, .To = {2024, 3, 31}};
              return c.PmInsights(ctx, "acme", &p);
            },
            "GET", "/v1/ws/acme/insights?from=2024-03-01&to=2024-03-31"),
      Sends("PmInsightsExport", [](auto& c, auto& ctx) { return c.PmInsightsExport(ctx, "acme"); },
            "GET", "/v1/ws/acme/insights/export"),
      Sends("WsInvites", [](auto& c, auto& ctx) { return c.WsInvites(ctx, "acme"); }, "GET",
            "/v1/ws/acme/invites"),
      SendsJSON("WsInvite",
                [](auto& c, auto& ctx) { return c.WsInvite(ctx, "acme", {.RoleId = 3}); }, "POST",
                "/v1/ws/acme/invites", R"({"roleId":3})"),
      Sends("WsInviteRevoke", [](auto& c, auto& ctx) { return c.WsInviteRevoke(ctx, "acme", 9); },
            "DELETE", "/v1/ws/acme/invites/9"),
      Sends("WsJoinDomains", [](auto& c, auto& ctx) { return c.WsJoinDomains(ctx, "acme"); }, "GET",
            "/v1/ws/acme/join-domains"),
      SendsJSON("WsJoinDomainAdd",
                [](auto& c, auto& ctx) {
                  // Body keys come out in alphabetical order, so domain precedes roleId whatever
                  // order the fields are set in.
                  return c.WsJoinDomainAdd(ctx, "acme", {.Domain = "example.com", .RoleId = 3});
                },
                "POST", "/v1/ws/acme/join-domains", R"({"domain":"example.com","roleId":3})"),
      Sends("WsJoinDomainRemove",
            [](auto& c, auto& ctx) { return c.WsJoinDomainRemove(ctx, "acme", "example.com"); },
            "DELETE", "/v1/ws/acme/join-domains/example.com"),
      Sends("WsJoinDomainVerify",
            [](auto& c, auto& ctx) { return c.WsJoinDomainVerify(ctx, "acme", "example.com"); },
            "POST", "/v1/ws/acme/join-domains/example.com/verify"),
      Sends("WsKeys", [](auto& c, auto& ctx) { return c.WsKeys(ctx, "acme"); }, "GET",
            "/v1/ws/acme/keys"),
      SendsJSON("WsKeyCreate",
                [](auto& c, auto& ctx) {
                  // The DateTime members run year, month, day, hour, minute, second, nanoseconds,
                  // offset in seconds; a zero offset with no fraction is written as
                  // 2025-03-01T12:00:00Z.
                  WorkspaceKeyIn k{.ExpiresAt = {2025, 3, 1, 12, 0, 0, 0, 0}, .Name = "build",
                                   .ReadOnly = true, .RoleId = 3};
                  // Scopes is assigned after the initializer and lands last in the body because
                  // keys are sorted: "scopes":["s1","s2"].
                  k.Scopes = {"s1", "s2"};
                  return c.WsKeyCreate(ctx, "acme", k);
                },
                "POST", "/v1/ws/acme/keys",
                R"({"expiresAt":"2025-03-01T12:00:00Z","name":"build","readOnly":true,"roleId":3,)"
                R"("scopes":["s1","s2"]})"),
      Sends("WsKeyGrantable", [](auto& c, auto& ctx) { return c.WsKeyGrantable(ctx, "acme"); },
            "GET", "/v1/ws/acme/keys/grantable"),
      Sends("WsKeyRevoke", [](auto& c, auto& ctx) { return c.WsKeyRevoke(ctx, "acme", 8); },
            "DELETE", "/v1/ws/acme/keys/8"),
      SendsJSON("WsKeyScopes", [](auto& c, auto& ctx) { return c.WsKeyScopes(ctx, "acme", 8, {}); },
                "PUT", "/v1/ws/acme/keys/8/scopes", R"({"scopes":null})"),
  });
}

// From and To are written even at their zero value, while projectId appears only when given a
// value.
TEST(InsightKeyOps, InsightDatesAlwaysWrittenProjectOnlyWhenSet) {
  testing::RunOpCases({
      Sends("WithProject",
            [](auto& c, auto& ctx) {
              // projectId follows from and to in the query: ...&to=2024-03-31&projectId=4.
              PmInsightsParams p{.From = {2024, 3, 1}, .To = {2024, 3, 31}, .ProjectId = 4};
              return c.PmInsights(ctx, "acme", &p);
            },
            "GET", "/v1/ws/acme/insights?from=2024-03-01&to=2024-03-31&projectId=4"),
      Sends("DatesNeverSet",
            [](auto& c, auto& ctx) {
              // A default-built record still writes both dates; the zero date comes out as
              // 0001-01-01.
              PmInsightsParams p;
              // Passing the record gives a query, whereas a null pointer in the NoRecord case
              // gives none at all.
              return c.PmInsights(ctx, "acme", &p);
            },
            "GET", "/v1/ws/acme/insights?from=0001-01-01&to=0001-01-01"),
      Sends("NoRecord", [](auto& c, auto& ctx) { return c.PmInsights(ctx, "acme", nullptr); },
            "GET", "/v1/ws/acme/insights"),
  });
}

// The typed call parses the address and writes only its bare form; the raw-body variant sends its
// bytes untouched.
TEST(InsightKeyOps, InviteAddressIsCheckedAndWrittenBare) {
  // Builds a call for one address; the inner lambda captures email by value, so it outlives this
  // helper's argument.
  auto invite = [](std::string email) {
    return [email](const Client& c, const Context& ctx) {
      return c.WsInvite(ctx, "acme", {.Email = email, .RoleId = 3});
    };
  };
  // A display name plus angle brackets is reduced to the bare address, while an empty string or a
  // single word without @ is refused with kBadEmail.
  testing::RunOpCases({
      SendsJSON("DisplayName", invite("Ada Lovelace <ada@example.com>"), "POST",
                "/v1/ws/acme/invites", R"({"email":"ada@example.com","roleId":3})"),
      Refuses("Empty", invite(""), kBadEmail),
      Refuses("OneWord", invite("ada"), kBadEmail),
      {.name = "WithBodyChecksNothing",
       .send = [](auto& c, auto& ctx) {
         // The WithBody variant takes the content type and body as given, so an address that the
         // typed call would refuse is sent as is.
         return c.WsInviteWithBody(ctx, "acme", "application/json", R"({"email":"ada"})");
       },
       .method = "POST", .target = "/v1/ws/acme/invites", .body = R"({"email":"ada"})",
       .content_type = "application/json"},
  });
}

// Every member of the key body is written even when unset, and only a present, empty scope list
// differs from an absent one.
TEST(InsightKeyOps, KeyBodiesAsTheirFieldsSay) {
  testing::RunOpCases({
      SendsJSON("NothingSet", [](auto& c, auto& ctx) { return c.WsKeyCreate(ctx, "acme", {}); },
                "POST", "/v1/ws/acme/keys",
                R"({"expiresAt":"0001-01-01T00:00:00Z","name":"","readOnly":false,"roleId":0,)"
                R"("scopes":null})"),
      SendsJSON("HalfASecondTwoHoursEast",
                [](auto& c, auto& ctx) {
                  // 500000000 ns is written as .5 with trailing zeros dropped, and 2 * 3600
                  // seconds becomes +02:00, giving 2025-03-01T12:00:00.5+02:00.
                  return c.WsKeyCreate(ctx, "acme",
                                       {.ExpiresAt = {2025, 3, 1, 12, 0, 0, 500000000, 2 * 3600}});
                },
                "POST", "/v1/ws/acme/keys",
                R"({"expiresAt":"2025-03-01T12:00:00.5+02:00","name":"","readOnly":false,)"
                R"("roleId":0,"scopes":null})"),
      Refuses("ExpiryInYear10000",
              [](auto& c, auto& ctx) {
                // A year of 10000 does not fit the four-digit form, so the body cannot be written
                // and the call is refused.
                return c.WsKeyCreate(ctx, "acme", {.ExpiresAt = {10000, 1, 1, 0, 0, 0, 0, 0}});
              },
              "year outside of range [0,9999]"),
      SendsJSON("ScopesEmpty",
                [](auto& c, auto& ctx) {
                  // An empty scope list that is present must come out as [] rather than the null
                  // that {} gives in WsKeyScopes above.
                  KeyScopes s;
                  // fill() marks Scopes as present but with no entries, so the body carries
                  // "scopes":[].
                  s.Scopes.fill();
                  return c.WsKeyScopes(ctx, "acme", 8, s);
                },
                "PUT", "/v1/ws/acme/keys/8/scopes", R"({"scopes":[]})"),
  });
}

}  // namespace
}  // namespace tavro::api
