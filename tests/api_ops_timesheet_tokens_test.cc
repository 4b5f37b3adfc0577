// The workspace's timesheet, access tokens and trash: the exact request each
// operation sends, the timesheet's required dates and exploded people, the
// token's expiry as RFC 3339 text and the expiries that cannot be written,
// and item codes sent unchanged as one path segment.
#include <gtest/gtest.h>

#include "api/gen/timesheet_tokens.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRefused;
using testing::ExpectRequests;
using testing::OpCall;
using testing::OpCase;
using testing::RefusedCase;

// The dated cases start from this March range; each Date is written as YYYY-MM-DD, so {2025, 3, 1}
// goes out as from=2025-03-01.
PmTimesheetParams March() {
  return PmTimesheetParams{.From = Date{2025, 3, 1}, .To = Date{2025, 3, 31}};
}

// The params are captured by value, so the pointer passed to PmTimesheet refers to the lambda's
// own copy and not to a temporary that is already gone.
OpCall Timesheet(PmTimesheetParams p) {
  return [p](const Client& c, const Context& ctx) { return c.PmTimesheet(ctx, "acme", &p); };
}

// Sets every optional filter. The expected queries write people as one people= pair per id in
// vector order, then projectId, then billable. billable=false is still written because it is set.
PmTimesheetParams MarchFor(std::vector<std::int64_t> people, bool billable) {
  PmTimesheetParams p = March();
  p.People = std::move(people);
  p.ProjectId = 7;
  p.Billable = billable;
  return p;
}

// emplace() makes the list present but empty. The expected query then carries a bare "people=",
// while the unset list in March() leaves the key out entirely.
PmTimesheetParams MarchForNobody() {
  PmTimesheetParams p = March();
  p.People.emplace();
  return p;
}

// A default params record still writes both required dates as 0001-01-01. A null record drops the
// whole query string.
const OpCase kTimesheet[] = {
    {"PmTimesheetDates", Timesheet(March()), "GET",
     "/v1/ws/acme/timesheet?from=2025-03-01&to=2025-03-31"},
    {"PmTimesheetEverySet", Timesheet(MarchFor({3, 5}, true)), "GET",
     "/v1/ws/acme/timesheet?from=2025-03-01&to=2025-03-31&people=3&people=5&projectId=7&billable=true"},
    {"PmTimesheetBillableFalse", Timesheet(MarchFor({3}, false)), "GET",
     "/v1/ws/acme/timesheet?from=2025-03-01&to=2025-03-31&people=3&projectId=7&billable=false"},
    {"PmTimesheetDatesNeverGiven", Timesheet(PmTimesheetParams{}), "GET",
     "/v1/ws/acme/timesheet?from=0001-01-01&to=0001-01-01"},
    {"PmTimesheetPeopleSetEmpty", Timesheet(MarchForNobody()), "GET",
     "/v1/ws/acme/timesheet?from=2025-03-01&to=2025-03-31&people="},
    {"PmTimesheetNoRecord",
     [](auto& c, auto& ctx) { return c.PmTimesheet(ctx, "acme", nullptr); }, "GET",
     "/v1/ws/acme/timesheet"},
    {"PmSheetExport", [](auto& c, auto& ctx) { return c.PmSheetExport(ctx, "acme"); }, "GET",
     "/v1/ws/acme/timesheet/export"},
};

// Each table entry gives a name, the call, the method, the exact target and, where there is one,
// the body.
TEST(TimesheetOps, SendTheirRequests) { ExpectRequests(kTimesheet); }

// Captures the request record by value, like Timesheet does for its params.
OpCall CreateToken(Request r) {
  return [r](const Client& c, const Context& ctx) { return c.WsTokenCreate(ctx, "acme", r); };
}

// The DateTime fields run year, month, day, hour, minute, second, nanoseconds, offset in seconds.
// 250000000 ns is written as .25, and an offset of 5*3600+1800 as +05:30.
Request CIToken(DateTime expiry) {
  return Request{.ExpiresAt = expiry,
                 .Name = "ci",
                 .ReadOnly = true,
                 .Scopes = {"items.read", "items.write"}};
}

// The JSON keys come out in alphabetical order. An empty Request still writes every key: the zero
// time as 0001-01-01T00:00:00Z, and scopes as null because the list was never set.
const OpCase kTokens[] = {
    {"WsTokens", [](auto& c, auto& ctx) { return c.WsTokens(ctx, "acme"); }, "GET",
     "/v1/ws/acme/tokens"},
    {"WsTokenCreate", CreateToken(CIToken(DateTime{2026, 1, 31, 12, 0, 0, 0, 0})), "POST",
     "/v1/ws/acme/tokens",
     R"({"expiresAt":"2026-01-31T12:00:00Z","name":"ci","readOnly":true,)"
     R"("scopes":["items.read","items.write"]})"},
    {"WsTokenCreateKeepsOffsetAndFraction",
     CreateToken(CIToken(DateTime{2026, 1, 31, 12, 0, 0, 250000000, 5 * 3600 + 1800})), "POST",
     "/v1/ws/acme/tokens",
     R"({"expiresAt":"2026-01-31T12:00:00.25+05:30","name":"ci","readOnly":true,)"
     R"("scopes":["items.read","items.write"]})"},
    {"WsTokenCreateNothingSet", CreateToken(Request{}), "POST", "/v1/ws/acme/tokens",
     R"({"expiresAt":"0001-01-01T00:00:00Z","name":"","readOnly":false,"scopes":null})"},
    {"WsTokenCreateWithBody",
     [](auto& c, auto& ctx) {
       // The raw-body variant sends its text unchanged, even though "soon" is not a time.
       return c.WsTokenCreateWithBody(ctx, "acme", "application/json", R"({"expiresAt":"soon"})");
     },
     "POST", "/v1/ws/acme/tokens", R"({"expiresAt":"soon"})"},
    {"WsTokenScopesEmpty",
     [](auto& c, auto& ctx) {
       KeyScopes s;
       // fill() marks the list present and empty, so it is written as [] rather than the null of
       // the next case.
       s.Scopes.fill();
       return c.WsTokenScopes(ctx, "acme", 9, s);
     },
     "PUT", "/v1/ws/acme/tokens/9/scopes", R"({"scopes":[]})"},
    {"WsTokenScopesNeverSet",
     [](auto& c, auto& ctx) { return c.WsTokenScopes(ctx, "acme", 9, KeyScopes{}); }, "PUT",
     "/v1/ws/acme/tokens/9/scopes", R"({"scopes":null})"},
    {"WsTokenScopesWithBody",
     [](auto& c, auto& ctx) {
       return c.WsTokenScopesWithBody(ctx, "acme", 9, "application/json", R"(["a"])");
     },
     "PUT", "/v1/ws/acme/tokens/9/scopes", R"(["a"])"},
};

TEST(TokenOps, SendTheirRequests) { ExpectRequests(kTokens); }

// Each case pairs a call with the error text it must produce. RFC 3339 allows only four-digit
// years, and an offset of plus or minus 24 hours has an hour outside 0 to 23. Both signs give the
// same message.
const RefusedCase kUnwritableExpiry[] = {
    {"Year10000", CreateToken(CIToken(DateTime{10000, 1, 1, 0, 0, 0, 0, 0})),
     "year outside of range [0,9999]"},
    {"Offset24Hours", CreateToken(CIToken(DateTime{2026, 1, 1, 0, 0, 0, 0, 24 * 3600})),
     "timezone hour outside of range [0,23]"},
    {"OffsetMinus24Hours", CreateToken(CIToken(DateTime{2026, 1, 1, 0, 0, 0, 0, -24 * 3600})),
     "timezone hour outside of range [0,23]"},
};

TEST(TokenOps, UnwritableExpirySendsNothing) { ExpectRefused(kUnwritableExpiry); }

// The item code is sent unchanged as one segment. Case is kept and a slash becomes %2F. The code
// "docs" gives trash/docs, one segment shorter than the PmDocPurge path trash/docs/31.
const OpCase kTrash[] = {
    {"PmTrash", [](auto& c, auto& ctx) { return c.PmTrash(ctx, "acme"); }, "GET",
     "/v1/ws/acme/trash"},
    {"PmDocPurgeFixedSegment", [](auto& c, auto& ctx) { return c.PmDocPurge(ctx, "acme", 31); },
     "DELETE", "/v1/ws/acme/trash/docs/31"},
    {"PmTrashPurge", [](auto& c, auto& ctx) { return c.PmTrashPurge(ctx, "acme", "ABC-12"); },
     "DELETE", "/v1/ws/acme/trash/ABC-12"},
    {"PmTrashPurgeCaseKept",
     [](auto& c, auto& ctx) { return c.PmTrashPurge(ctx, "acme", "abc-12"); }, "DELETE",
     "/v1/ws/acme/trash/abc-12"},
    {"PmTrashPurgeSlashInCode",
     [](auto& c, auto& ctx) { return c.PmTrashPurge(ctx, "acme", "ABC/12"); }, "DELETE",
     "/v1/ws/acme/trash/ABC%2F12"},
    {"PmTrashPurgeCodeDocs",
     [](auto& c, auto& ctx) { return c.PmTrashPurge(ctx, "acme", "docs"); }, "DELETE",
     "/v1/ws/acme/trash/docs"},
};

TEST(TrashOps, SendTheirRequests) { ExpectRequests(kTrash); }

// By URL path rules, a lone "." or ".." is a relative step and would be collapsed. The client
// therefore refuses these codes instead of sending them.
const RefusedCase kDotSegments[] = {
    {"CodeDot", [](auto& c, auto& ctx) { return c.PmTrashPurge(ctx, "acme", "."); },
     "cannot be sent as a path segment"},
    {"CodeDotDot", [](auto& c, auto& ctx) { return c.PmTrashPurge(ctx, "acme", ".."); },
     "cannot be sent as a path segment"},
};

TEST(TrashOps, DotSegmentsSendNothing) { ExpectRefused(kDotSegments); }

}  // namespace
}  // namespace tavro::api
