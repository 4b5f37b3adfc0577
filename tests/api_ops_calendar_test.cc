// The raw operations of a workspace's brand, calendar, command-line sign-in
// approval, customers and dashboards: the exact request of each, against the
// loopback fake service, with bodies written out by hand.
#include <gtest/gtest.h>

#include "api/gen/calendar.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRequests;

// Every DayOffIn field is set. Used by both create and update, so both must send kSummer.
DayOffIn Summer() {
  return {.EndTime = "17:00",
          .From = Date{2024, 7, 1},
          .IsActive = true,
          .Kind = "leave",
          .Name = "Summer",
          .Scope = "people",
          .StartTime = "09:00",
          .To = Date{2024, 7, 14},
          .UserIds = {3, 5}};
}

// Keys appear in byte order, and Date values are written as YYYY-MM-DD with zero padding.
const std::string kSummer =
    R"({"endTime":"17:00","from":"2024-07-01","isActive":true,"kind":"leave","name":"Summer","scope":"people","startTime":"09:00","to":"2024-07-14","userIds":[3,5]})";

TEST(CalendarOps, Requests) {
  ExpectRequests({
      {"WsBrand", [](auto& c, auto& ctx) { return c.WsBrand(ctx, "acme"); }, "GET",
       "/v1/ws/acme/brand"},
      {"WsBrandSet with nothing set",
       [](auto& c, auto& ctx) { return c.WsBrandSet(ctx, "acme", {}); }, "PUT", "/v1/ws/acme/brand",
       R"({"accent":null,"logo":null})"},
      {"WsBrandSet",
       [](auto& c, auto& ctx) { return c.WsBrandSet(ctx, "acme", {.Accent = "#ff0000"}); }, "PUT",
       "/v1/ws/acme/brand", R"({"accent":"#ff0000","logo":null})"},
      {"WsCalendarDays without a query record",
       [](auto& c, auto& ctx) { return c.WsCalendarDays(ctx, "acme", nullptr); }, "GET",
       "/v1/ws/acme/calendar/days"},
      {"WsCalendarDays",
       [](auto& c, auto& ctx) {
         // The people list follows from and to, and each element repeats the key:
         // "people=3&people=5".
         WsCalendarDaysParams p{.From = Date{2024, 1, 1},
                                .To = Date{2024, 1, 31},
                                .People = std::vector<std::int64_t>{3, 5}};
         return c.WsCalendarDays(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/calendar/days?from=2024-01-01&to=2024-01-31&people=3&people=5"},
      {"WsCalendarDays with an empty list of people",
       [](auto& c, auto& ctx) {
         // An empty people list still writes the key, with no value, as "people=".
         WsCalendarDaysParams p{.From = Date{2024, 1, 1},
                                .To = Date{2024, 1, 31},
                                .People = std::vector<std::int64_t>{}};
         return c.WsCalendarDays(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/calendar/days?from=2024-01-01&to=2024-01-31&people="},
      {"WsDaysOff",
       [](auto& c, auto& ctx) {
         WsDaysOffParams p{.From = Date{2024, 2, 1}, .To = Date{2024, 2, 29}};
         return c.WsDaysOff(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/calendar/days-off?from=2024-02-01&to=2024-02-29"},
      {"WsDaysOff writes its required dates unset",
       [](auto& c, auto& ctx) {
         // from and to are required, so an empty record still writes both as a default Date, which
         // comes out as 0001-01-01.
         WsDaysOffParams p;
         return c.WsDaysOff(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/calendar/days-off?from=0001-01-01&to=0001-01-01"},
      {"WsDayOffCreate with nothing set",
       [](auto& c, auto& ctx) { return c.WsDayOffCreate(ctx, "acme", {}); }, "POST",
       "/v1/ws/acme/calendar/days-off",
       R"({"endTime":null,"from":"0001-01-01","isActive":false,"kind":"","name":"","scope":"","startTime":null,"to":"0001-01-01","userIds":null})"},
      {"WsDayOffCreate", [](auto& c, auto& ctx) { return c.WsDayOffCreate(ctx, "acme", Summer()); },
       "POST", "/v1/ws/acme/calendar/days-off", kSummer},
      {"WsDayOffDelete", [](auto& c, auto& ctx) { return c.WsDayOffDelete(ctx, "acme", 42); },
       "DELETE", "/v1/ws/acme/calendar/days-off/42"},
      {"WsDayOffUpdate",
       [](auto& c, auto& ctx) { return c.WsDayOffUpdate(ctx, "acme", 42, Summer()); }, "PUT",
       "/v1/ws/acme/calendar/days-off/42", kSummer},
      {"WsHolidays without a year",
       [](auto& c, auto& ctx) {
         // Year is optional, so an empty record gives no query here, unlike WsDaysOff.
         WsHolidaysParams p;
         return c.WsHolidays(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/calendar/holidays"},
      {"WsHolidays",
       [](auto& c, auto& ctx) {
         WsHolidaysParams p{.Year = 2025};
         return c.WsHolidays(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/calendar/holidays?year=2025"},
      {"WsHolidaysApply with nothing set",
       [](auto& c, auto& ctx) { return c.WsHolidaysApply(ctx, "acme", {}); }, "POST",
       "/v1/ws/acme/calendar/holidays", R"({"dates":null,"year":0})"},
      {"WsHolidaysApply",
       [](auto& c, auto& ctx) {
         // Dates are plain strings and go out unchecked; "1 May" is sent as given.
         return c.WsHolidaysApply(ctx, "acme", {.Dates = {"2025-01-01", "1 May"}, .Year = 2025});
       },
       "POST", "/v1/ws/acme/calendar/holidays", R"({"dates":["2025-01-01","1 May"],"year":2025})"},
      {"WsMyWorkTime", [](auto& c, auto& ctx) { return c.WsMyWorkTime(ctx, "acme"); }, "GET",
       "/v1/ws/acme/calendar/me"},
      {"WsSetMyWorkTime without a week",
       [](auto& c, auto& ctx) { return c.WsSetMyWorkTime(ctx, "acme", {.Mode = "custom"}); }, "PUT",
       "/v1/ws/acme/calendar/me", R"({"mode":"custom"})"},
      {"WsSetMyWorkTime with an empty week",
       [](auto& c, auto& ctx) {
         // Week is set and filled but empty, so it is written as "week":{}; the case above leaves
         // Week unset, and the key is omitted.
         WorkTime wt{.Mode = "custom"};
         wt.Week.emplace().fill();
         return c.WsSetMyWorkTime(ctx, "acme", wt);
       },
       "PUT", "/v1/ws/acme/calendar/me", R"({"mode":"custom","week":{}})"},
      {"WsSetMyWorkTime",
       [](auto& c, auto& ctx) {
         WorkTime wt{.Mode = "tenant"};
         // "tue" is inserted before "mon", yet the JSON writes mon first. Within each Interval,
         // end comes before start, both by byte order.
         auto& week = wt.Week.emplace();
         week["tue"] = {Interval{.End = "17:30", .Start = "08:30"}};
         week["mon"] = {Interval{.End = "12:00", .Start = "09:00"}};
         return c.WsSetMyWorkTime(ctx, "acme", wt);
       },
       "PUT", "/v1/ws/acme/calendar/me",
       R"({"mode":"tenant","week":{"mon":[{"end":"12:00","start":"09:00"}],"tue":[{"end":"17:30","start":"08:30"}]}})"},
      {"WsCliAuthorize",
       [](auto& c, auto& ctx) {
         // An offset of 3600 seconds is written "+01:00" in the body, in the same form the query
         // uses but without escaping.
         return c.WsCliAuthorize(ctx, "acme",
                                 {.Challenge = "ch-1",
                                  .ExpiresAt = DateTime{2025, 1, 2, 3, 4, 5, 0, 3600},
                                  .Name = "laptop"});
       },
       "POST", "/v1/ws/acme/cli/authorize",
       R"({"challenge":"ch-1","expiresAt":"2025-01-02T03:04:05+01:00","name":"laptop"})"},
      {"WsCustomers", [](auto& c, auto& ctx) { return c.WsCustomers(ctx, "acme"); }, "GET",
       "/v1/ws/acme/customers"},
      {"WsCustomerCreate without domains",
       [](auto& c, auto& ctx) { return c.WsCustomerCreate(ctx, "acme", {.Code = "C1"}); }, "POST",
       "/v1/ws/acme/customers",
       R"({"code":"C1","domains":null,"isActive":false,"name":"","timeZone":""})"},
      {"WsCustomerCreate with an empty domain list",
       [](auto& c, auto& ctx) {
         // An empty Domains list is written as [], where leaving Domains unset writes null.
         return c.WsCustomerCreate(ctx, "acme",
                                   {.Code = "C1",
                                    .Domains = std::vector<std::string>{},
                                    .IsActive = true,
                                    .Name = "Cust",
                                    .TimeZone = "UTC"});
       },
       "POST", "/v1/ws/acme/customers",
       R"({"code":"C1","domains":[],"isActive":true,"name":"Cust","timeZone":"UTC"})"},
      {"WsCustomerUpdate",
       [](auto& c, auto& ctx) {
         // A braced list sets Domains to one entry, written as ["c.test"]; the unset fields still
         // appear with their defaults.
         return c.WsCustomerUpdate(ctx, "acme", 8, {.Code = "C1", .Domains = {"c.test"}});
       },
       "PUT", "/v1/ws/acme/customers/8",
       R"({"code":"C1","domains":["c.test"],"isActive":false,"name":"","timeZone":""})"},
      {"PmMorning keeps a slug with a slash one segment",
       [](auto& c, auto& ctx) { return c.PmMorning(ctx, "a/b"); }, "GET",
       "/v1/ws/a%2Fb/dashboards/morning"},
      {"PmMorningSummary", [](auto& c, auto& ctx) { return c.PmMorningSummary(ctx, "acme"); },
       "POST", "/v1/ws/acme/dashboards/morning/summary"},
      {"PmDashboard", [](auto& c, auto& ctx) { return c.PmDashboard(ctx, "acme", 3); }, "GET",
       "/v1/ws/acme/dashboards/3"},
  });
}

}  // namespace
}  // namespace tavro::api
