// The workspace-wide item operations and the query language's services: the
// request each one sends, written out by hand.
#include <gtest/gtest.h>

#include "api/gen/items.h"
#include "api/gen/tql.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRefused;
using testing::ExpectRequests;

// Checks the requests sent by the workspace-wide item operations and the query-language services,
// with each expected method, path and body written out literally for ExpectRequests. ExpectRefused
// covers calls that must fail before anything is sent, matched by the quoted message. kItems is
// the common path prefix every case extends. The cases pin down how times and dates are written
// and which keys stay null or are left out when unset. They also fix the order and escaping of the
// by-ref query.
const std::string kItems = "/v1/ws/acme/items";

TEST(ItemsOps, EachSendsItsRequest) {
  ExpectRequests({
      {"PmItemsActivity",
       [](auto& c, auto& ctx) {
         // Fraction 500000000 ns becomes .5 with trailing zeros dropped, and offset 3*3600 = 10800
         // s becomes +03:00; To is left zero and comes out as 0001-01-01T00:00:00Z.
         ActivityIn a{.From = {2024, 5, 1, 9, 30, 0, 500000000, 3 * 3600}};
         return c.PmItemsActivity(ctx, "acme", a);
       },
       "POST", kItems + "/activity",
       R"({"from":"2024-05-01T09:30:00.5+03:00","projectId":null,)"
       R"("to":"0001-01-01T00:00:00Z"})"},
      {"PmItemsActivitySummary",
       [](auto& c, auto& ctx) {
         // With a zero offset the time ends in Z rather than +00:00; the unset Range and Refresh
         // are still written as "" and false.
         ActivitySummaryIn a{.From = {2024, 5, 1, 6, 30, 0, 500000000, 0}, .ProjectId = 4};
         return c.PmItemsActivitySummary(ctx, "acme", a);
       },
       "POST", kItems + "/activity/summary",
       R"({"from":"2024-05-01T06:30:00.5Z","projectId":4,"range":"","refresh":false,)"
       R"("to":"0001-01-01T00:00:00Z"})"},
      {"PmItemsBulk",
       [](auto& c, auto& ctx) {
         BulkIn b;
         b.Codes = {"ABC-1", "ABC-2"};
         // Only StateId is set in the patch, so patch holds that one key, while the unset label
         // lists go out as null.
         b.Patch.StateId = 7;
         return c.PmItemsBulk(ctx, "acme", b);
       },
       "POST", kItems + "/bulk",
       R"({"addLabels":null,"codes":["ABC-1","ABC-2"],"patch":{"stateId":7},)"
       R"("removeLabels":null})"},
      {"PmItemsByRef",
       [](auto& c, auto& ctx) {
         PmItemsByRefParams p{.Ref = "ABC-12"};
         // Params are passed by pointer; with only Ref set the query holds ref alone.
         return c.PmItemsByRef(ctx, "acme", &p);
       },
       "GET", kItems + "/by-ref?ref=ABC-12"},
      {"PmItemsHeatmap",
       [](auto& c, auto& ctx) {
         // Dates carry only year, month and day and are written as YYYY-MM-DD; the unset ProjectId
         // and UserId are null.
         HeatmapIn h{.From = {2024, 1, 1}, .TimeZone = "Europe/Istanbul", .To = {2024, 3, 31}};
         return c.PmItemsHeatmap(ctx, "acme", h);
       },
       "POST", kItems + "/heatmap",
       R"({"from":"2024-01-01","projectId":null,"timeZone":"Europe/Istanbul",)"
       R"("to":"2024-03-31","userId":null})"},
      {"PmItemsSimilar",
       [](auto& c, auto& ctx) {
         return c.PmItemsSimilar(ctx, "acme", {.Description = "d", .Title = "Login fails"});
       },
       "POST", kItems + "/similar",
       R"({"description":"d","projectId":null,"title":"Login fails"})"},
      {"PmTimer", [](auto& c, auto& ctx) { return c.PmTimer(ctx, "acme"); }, "GET",
       kItems + "/timer"},
      {"PmTimerStop", [](auto& c, auto& ctx) { return c.PmTimerStop(ctx, "acme"); }, "POST",
       kItems + "/timer/stop"},
      {"PmItemsQueryComplete",
       [](auto& c, auto& ctx) {
         // Cursor is written as a number beside the query text, which goes out untouched, leading
         // minus included.
         return c.PmItemsQueryComplete(ctx, "acme", {.Cursor = 14, .Query = "-category:done"});
       },
       "POST", kItems + "/query/complete", R"({"cursor":14,"query":"-category:done"})"},
      {"PmItemsQueryFromText",
       [](auto& c, auto& ctx) {
         return c.PmItemsQueryFromText(ctx, "acme", {.Text = "my open bugs"});
       },
       "POST", kItems + "/query/from-text", R"({"projectId":null,"text":"my open bugs"})"},
      {"PmItemsQueryParse",
       [](auto& c, auto& ctx) {
         return c.PmItemsQueryParse(ctx, "acme", {.Cursor = 14, .Query = "-category:done"});
       },
       "POST", kItems + "/query/parse", R"({"cursor":14,"query":"-category:done"})"},
      {"PmItemsQuerySchema", [](auto& c, auto& ctx) { return c.PmItemsQuerySchema(ctx, "acme"); },
       "GET", kItems + "/query/schema"},
      {"PmItemsQueryValues",
       [](auto& c, auto& ctx) { return c.PmItemsQueryValues(ctx, "acme", {.Field = "owner"}); },
       "POST", kItems + "/query/values",
       R"({"field":"owner","prefix":"","projectId":null,"query":""})"},
  });
}

TEST(ItemsOps, ByRefQueryHoldsOnlyWhatIsSet) {
  ExpectRequests({
      {"RefThenPrefix",
       [](auto& c, auto& ctx) {
         // With both set the query lists ref first, then prefix.
         PmItemsByRefParams p{.Ref = "ABC-12", .Prefix = "ab"};
         return c.PmItemsByRef(ctx, "acme", &p);
       },
       "GET", kItems + "/by-ref?ref=ABC-12&prefix=ab"},
      {"EscapedAsAQueryValue",
       [](auto& c, auto& ctx) {
         // The space becomes + and & becomes %26, so the value cannot split the query into a
         // second pair.
         PmItemsByRefParams p{.Ref = "a b&c"};
         return c.PmItemsByRef(ctx, "acme", &p);
       },
       "GET", kItems + "/by-ref?ref=a+b%26c"},
  });
  // A workspace of . or .. would be resolved as a dot segment and change the path, so these calls
  // are refused with the quoted message instead of being sent.
  ExpectRefused({
      {"DotDotWorkspace", [](auto& c, auto& ctx) { return c.PmTimer(ctx, ".."); },
       "cannot be sent as a path segment"},
      {"DotWorkspace", [](auto& c, auto& ctx) { return c.PmItemsQuerySchema(ctx, "."); },
       "cannot be sent as a path segment"},
  });
  // Each case NoQueryCases builds for PmItemsByRefParams is expected to reach the bare by-ref path
  // with no query string.
  ExpectRequests(testing::NoQueryCases<PmItemsByRefParams>(
      [](auto& c, auto& ctx, auto* p) { return c.PmItemsByRef(ctx, "acme", p); }, "GET",
      kItems + "/by-ref"));
}

TEST(ItemsOps, BodiesAsTheirFieldsSay) {
  ExpectRequests({
      {"BulkEmptyListsAndPatch",
       [](auto& c, auto& ctx) {
         BulkIn b;
         // fill on AddLabels and Codes gives [] for each, while the untouched RemoveLabels stays
         // null and the empty patch is {}.
         b.AddLabels.fill();
         b.Codes.fill();
         return c.PmItemsBulk(ctx, "acme", b);
       },
       "POST", kItems + "/bulk", R"({"addLabels":[],"codes":[],"patch":{},"removeLabels":null})"},
      {"SimilarCheckFalseIsWritten",
       [](auto& c, auto& ctx) { return c.PmItemsSimilar(ctx, "acme", {.Check = false}); }, "POST",
       kItems + "/similar", R"({"check":false,"description":"","projectId":null,"title":""})"},
      {"HeatmapZeroDates",
       [](auto& c, auto& ctx) { return c.PmItemsHeatmap(ctx, "acme", {.UserId = 9}); }, "POST",
       kItems + "/heatmap",
       R"({"from":"0001-01-01","projectId":null,"timeZone":"","to":"0001-01-01","userId":9})"},
      {"QueryCursorZeroAndEmptyText",
       [](auto& c, auto& ctx) { return c.PmItemsQueryParse(ctx, "acme", {}); }, "POST",
       kItems + "/query/parse", R"({"cursor":0,"query":""})"},
      {"ValuesFieldOutsideTheList",
       [](auto& c, auto& ctx) {
         // Field colour is sent as given; the expected body shows no check against a list of known
         // fields.
         return c.PmItemsQueryValues(ctx, "acme",
                                     {.Field = "colour", .Prefix = "a", .ProjectId = 3});
       },
       "POST", kItems + "/query/values",
       R"({"field":"colour","prefix":"a","projectId":3,"query":""})"},
  });
  // Times the wire format cannot hold stop the call: year 10000 is past 9999, and an offset of
  // 24*3600 = 86400 s is 24 hours, past 23.
  ExpectRefused({
      {"ActivityFromYear10000",
       [](auto& c, auto& ctx) {
         return c.PmItemsActivity(ctx, "acme", {.From = {10000, 1, 1, 0, 0, 0, 0, 0}});
       },
       "year outside of range [0,9999]"},
      {"SummaryToOffsetOf24Hours",
       [](auto& c, auto& ctx) {
         return c.PmItemsActivitySummary(ctx, "acme", {.To = {2024, 1, 1, 0, 0, 0, 0, 24 * 3600}});
       },
       "timezone hour outside of range [0,23]"},
  });
}

}  // namespace
}  // namespace tavro::api
