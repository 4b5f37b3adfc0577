// A project's cycles: the exact request each operation sends, the body-less
// summary POST, and the one-field completion body written as an object.
#include <gtest/gtest.h>

#include "api/gen/cycles.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRequests;
using testing::OpCase;

// Lists one case per cycle operation, each pairing a call with the method, path and, where given,
// the body and content type the request must carry. The single test at the end hands the whole
// table to ExpectRequests. Typed calls are expected to write JSON members in name order, with
// unset dates as null. The WithBody variants must pass their body text through unchanged. The last
// two cases check path building: a negative cycle number goes in as written, and a workspace slug
// with a slash and a blank is escaped as one segment.
const OpCase kCycles[] = {
    {"PmCycles", [](auto& c, auto& ctx) { return c.PmCycles(ctx, "acme", 7); }, "GET",
     "/v1/ws/acme/projects/7/cycles"},
    {"PmCycleCreateNameOnly",
     [](auto& c, auto& ctx) { return c.PmCycleCreate(ctx, "acme", 7, CycleIn{.Name = "C1"}); },
     "POST", "/v1/ws/acme/projects/7/cycles", R"({"end":null,"name":"C1","start":null})"},
    {"PmCycleCreateWithStart",
     [](auto& c, auto& ctx) {
       // A set start is written as a plain year-month-day text, while the end, left unset, stays
       // null.
       return c.PmCycleCreate(ctx, "acme", 7, CycleIn{.Name = "C1", .Start = Date{2025, 3, 3}});
     },
     "POST", "/v1/ws/acme/projects/7/cycles", R"({"end":null,"name":"C1","start":"2025-03-03"})"},
    {"PmCycleCreateWithBody",
     [](auto& c, auto& ctx) {
       return c.PmCycleCreateWithBody(ctx, "acme", 7, "application/json", R"({"name":"raw"})");
     },
     "POST", "/v1/ws/acme/projects/7/cycles", R"({"name":"raw"})"},
    {"PmCycleNextNothingSet",
     [](auto& c, auto& ctx) { return c.PmCycleNext(ctx, "acme", 7, NextCycleIn{}); }, "POST",
     "/v1/ws/acme/projects/7/cycles/next", R"({"cooldownDays":0,"days":0,"name":""})"},
    {"PmCycleNextNegativeDaysUnchecked",
     [](auto& c, auto& ctx) {
       // The negative cooldown is sent as given; the expected body shows no range check on the way
       // out.
       return c.PmCycleNext(ctx, "acme", 7, NextCycleIn{.CooldownDays = -2, .Days = 14, .Name = "N"});
     },
     "POST", "/v1/ws/acme/projects/7/cycles/next", R"({"cooldownDays":-2,"days":14,"name":"N"})"},
    {"PmCycleNextWithBody",
     [](auto& c, auto& ctx) {
       return c.PmCycleNextWithBody(ctx, "acme", 7, "application/json", R"({"days":7})");
     },
     "POST", "/v1/ws/acme/projects/7/cycles/next", R"({"days":7})"},
    {"PmCycleDelete", [](auto& c, auto& ctx) { return c.PmCycleDelete(ctx, "acme", 7, 3); },
     "DELETE", "/v1/ws/acme/projects/7/cycles/3"},
    {"PmCycleUpdateUnsetDatesNull",
     [](auto& c, auto& ctx) {
       // Only the end is set, yet the name still goes out as an empty text while the start goes
       // out as null, so name is a plain text member and the dates are nullable.
       return c.PmCycleUpdate(ctx, "acme", 7, 3, CycleIn{.End = Date{2025, 3, 14}});
     },
     "PUT", "/v1/ws/acme/projects/7/cycles/3", R"({"end":"2025-03-14","name":"","start":null})"},
    {"PmCycleUpdateWithBody",
     [](auto& c, auto& ctx) {
       // The raw variant carries its own content type, which this case expects on the request in
       // place of JSON, with the body text untouched.
       return c.PmCycleUpdateWithBody(ctx, "acme", 7, 3, "text/csv", "a,b\n");
     },
     "PUT", "/v1/ws/acme/projects/7/cycles/3", "a,b\n", "text/csv"},
    {"PmCycleCompleteWithoutTarget",
     [](auto& c, auto& ctx) {
       // An empty completion body still sends an object with moveTo null rather than no body at
       // all.
       return c.PmCycleComplete(ctx, "acme", 7, 3, PmCycleCompleteJSONRequestBody{});
     },
     "POST", "/v1/ws/acme/projects/7/cycles/3/complete", R"({"moveTo":null})"},
    {"PmCycleCompleteWithTarget",
     [](auto& c, auto& ctx) {
       return c.PmCycleComplete(ctx, "acme", 7, 3, PmCycleCompleteJSONRequestBody{.MoveTo = 12});
     },
     "POST", "/v1/ws/acme/projects/7/cycles/3/complete", R"({"moveTo":12})"},
    {"PmCycleCompleteWithBody",
     [](auto& c, auto& ctx) {
       // A bare number is accepted as the raw body and sent unchanged, although the typed form
       // wraps the target in an object.
       return c.PmCycleCompleteWithBody(ctx, "acme", 7, 3, "application/json", "12");
     },
     "POST", "/v1/ws/acme/projects/7/cycles/3/complete", "12"},
    {"PmCycleReport", [](auto& c, auto& ctx) { return c.PmCycleReport(ctx, "acme", 7, 3); },
     "GET", "/v1/ws/acme/projects/7/cycles/3/report"},
    {"PmCycleSummaryBodyless",
     [](auto& c, auto& ctx) { return c.PmCycleSummary(ctx, "acme", 7, 3); }, "POST",
     "/v1/ws/acme/projects/7/cycles/3/summary"},
    {"NegativeCycle", [](auto& c, auto& ctx) { return c.PmCycleReport(ctx, "acme", 7, -1); },
     "GET", "/v1/ws/acme/projects/7/cycles/-1/report"},
    {"SlugWithSlashAndBlank", [](auto& c, auto& ctx) { return c.PmCycles(ctx, "a/b c", 7); },
     "GET", "/v1/ws/a%2Fb%20c/projects/7/cycles"},
};

TEST(CycleOps, SendTheirRequests) { ExpectRequests(kCycles); }

}  // namespace
}  // namespace tavro::api
