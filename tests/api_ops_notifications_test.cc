// The caller's notifications: the request each operation sends, written out
// by hand.
#include <gtest/gtest.h>

#include "api/gen/notifications.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRefused;
using testing::ExpectRequests;

// Checks the requests for the caller's notifications: listing, marking, counts, channel linking
// and unlinking, preferences, quiet hours and the daily mail. kNotes is the base path every case
// extends. The listing tests show that box and limit are always in the query, before only when
// set, and that a null params pointer sends no query at all. The body tests cover how snooze times
// are written and how nested preference maps are sorted. They also cover the times that are
// refused before sending.
const std::string kNotes = "/v1/ws/acme/notifications";

TEST(NotificationOps, EachSendsItsRequest) {
  ExpectRequests({
      {"PmNotifications",
       [](auto& c, auto& ctx) {
         // Box and Limit are written in that order; the unset Before is left out.
         PmNotificationsParams p{.Box = "inbox", .Limit = 20};
         return c.PmNotifications(ctx, "acme", &p);
       },
       "GET", kNotes + "?box=inbox&limit=20"},
      {"PmNotificationsMark",
       [](auto& c, auto& ctx) {
         // Read is set to true; the unset Done and SnoozedUntil go out as null, while Wake, a
         // plain bool, is written false.
         NoticeChange n{.Read = true};
         n.Ids = {1, 2};
         return c.PmNotificationsMark(ctx, "acme", n);
       },
       "PATCH", kNotes,
       R"({"done":null,"ids":[1,2],"read":true,"snoozedUntil":null,"wake":false})"},
      {"PmNotificationChannels",
       [](auto& c, auto& ctx) { return c.PmNotificationChannels(ctx, "acme"); }, "GET",
       kNotes + "/channels"},
      {"PmNotificationSMSLink",
       [](auto& c, auto& ctx) {
         return c.PmNotificationSMSLink(ctx, "acme", {.Number = "+905550000000"});
       },
       "POST", kNotes + "/channels/sms", R"({"number":"+905550000000"})"},
      {"PmNotificationSMSConfirm",
       [](auto& c, auto& ctx) {
         return c.PmNotificationSMSConfirm(ctx, "acme", {.Code = "123456"});
       },
       "POST", kNotes + "/channels/sms/confirm", R"({"code":"123456"})"},
      {"PmNotificationTelegramLink",
       [](auto& c, auto& ctx) { return c.PmNotificationTelegramLink(ctx, "acme"); }, "POST",
       kNotes + "/channels/telegram"},
      {"PmNotificationWhatsAppLink",
       [](auto& c, auto& ctx) {
         return c.PmNotificationWhatsAppLink(ctx, "acme", {.Number = "+905550000000"});
       },
       "POST", kNotes + "/channels/whatsapp", R"({"number":"+905550000000"})"},
      {"PmNotificationWhatsAppConfirm",
       [](auto& c, auto& ctx) {
         return c.PmNotificationWhatsAppConfirm(ctx, "acme", {.Code = "654321"});
       },
       "POST", kNotes + "/channels/whatsapp/confirm", R"({"code":"654321"})"},
      {"PmNotificationChannelUnlink",
       [](auto& c, auto& ctx) { return c.PmNotificationChannelUnlink(ctx, "acme", "x"); }, "DELETE",
       kNotes + "/channels/x"},
      {"PmNotificationCounts",
       [](auto& c, auto& ctx) { return c.PmNotificationCounts(ctx, "acme"); }, "GET",
       kNotes + "/counts"},
      {"PmNotificationPreferences",
       [](auto& c, auto& ctx) { return c.PmNotificationPreferences(ctx, "acme"); }, "GET",
       kNotes + "/preferences"},
      {"PmNotificationPreferencesSet",
       [](auto& c, auto& ctx) {
         // Only Mode is set, so the body has no kinds key at all.
         return c.PmNotificationPreferencesSet(ctx, "acme", {.Mode = "tenant"});
       },
       "PUT", kNotes + "/preferences", R"({"mode":"tenant"})"},
      {"PmNotificationQuietHours",
       [](auto& c, auto& ctx) { return c.PmNotificationQuietHours(ctx, "acme", {}); }, "PUT",
       kNotes + "/quiet-hours", R"({"from":"","on":false,"to":""})"},
      {"PmNotificationsReadAll",
       [](auto& c, auto& ctx) { return c.PmNotificationsReadAll(ctx, "acme"); }, "POST",
       kNotes + "/read-all"},
      {"PmNotificationTodayMailSet",
       [](auto& c, auto& ctx) {
         // Ai false is still written: these three fields are plain values and appear whether set
         // or not.
         return c.PmNotificationTodayMailSet(ctx, "acme", {.Ai = false, .Hour = 8, .On = true});
       },
       "PUT", kNotes + "/today-mail", R"({"ai":false,"hour":8,"on":true})"},
  });
}

TEST(NotificationOps, ListingQueryRequiredAndOptional) {
  ExpectRequests({
      {"BeforeBetweenBoxAndLimit",
       [](auto& c, auto& ctx) {
         // Before lands between box and limit, following the record's order.
         PmNotificationsParams p{.Box = "snoozed", .Before = 900, .Limit = 20};
         return c.PmNotifications(ctx, "acme", &p);
       },
       "GET", kNotes + "?box=snoozed&before=900&limit=20"},
      {"ZeroValuesStillWritten",
       [](auto& c, auto& ctx) {
         // Default params still write the empty box and zero limit as box= and limit=0, unlike
         // passing nullptr, which drops the query entirely.
         PmNotificationsParams p;
         return c.PmNotifications(ctx, "acme", &p);
       },
       "GET", kNotes + "?box=&limit=0"},
      {"NoRecord", [](auto& c, auto& ctx) { return c.PmNotifications(ctx, "acme", nullptr); },
       "GET", kNotes},
      {"ChannelWithSlash",
       [](auto& c, auto& ctx) { return c.PmNotificationChannelUnlink(ctx, "acme", "sms/2"); },
       "DELETE", kNotes + "/channels/sms%2F2"},
  });
}

// An empty SMS number is written as "" while an unset WhatsApp number leaves the body as {}, so
// only the SMS number is always sent.
TEST(NotificationOps, BodiesAsTheirFieldsSay) {
  ExpectRequests({
      {"SnoozedUntilUTC",
       [](auto& c, auto& ctx) {
         NoticeChange n;
         // A zero offset writes Z, and a zero fraction writes no fractional part.
         n.SnoozedUntil = DateTime{2025, 3, 1, 9, 0, 0, 0, 0};
         return c.PmNotificationsMark(ctx, "acme", n);
       },
       "PATCH", kNotes,
       R"({"done":null,"ids":null,"read":null,"snoozedUntil":"2025-03-01T09:00:00Z",)"
       R"("wake":false})"},
      {"SnoozedUntilWithOffsetAndFraction",
       [](auto& c, auto& ctx) {
         // Done set to false is written as false, not null, and Ids after fill is [].
         NoticeChange n{.Done = false, .Wake = true};
         n.Ids.fill();
         // 500000000 ns and 3*3600 s give 09:00:00.5+03:00.
         n.SnoozedUntil = DateTime{2025, 3, 1, 9, 0, 0, 500000000, 3 * 3600};
         return c.PmNotificationsMark(ctx, "acme", n);
       },
       "PATCH", kNotes,
       R"({"done":false,"ids":[],"read":null,)"
       R"("snoozedUntil":"2025-03-01T09:00:00.5+03:00","wake":true})"},
      {"SMSNumberEmptyIsWritten",
       [](auto& c, auto& ctx) { return c.PmNotificationSMSLink(ctx, "acme", {}); }, "POST",
       kNotes + "/channels/sms", R"({"number":""})"},
      {"WhatsAppWithoutNumber",
       [](auto& c, auto& ctx) { return c.PmNotificationWhatsAppLink(ctx, "acme", {}); }, "POST",
       kNotes + "/channels/whatsapp", "{}"},
      {"KindsSetButEmpty",
       [](auto& c, auto& ctx) {
         UserPrefs p{.Mode = "custom"};
         // emplace makes the optional Kinds present and fill leaves its map empty, so it is
         // written as {}.
         p.Kinds.emplace().fill();
         return c.PmNotificationPreferencesSet(ctx, "acme", p);
       },
       "PUT", kNotes + "/preferences", R"({"kinds":{},"mode":"custom"})"},
      {"KindsSortedAtBothLevels",
       [](auto& c, auto& ctx) {
         UserPrefs p{.Mode = "custom"};
         auto& kinds = p.Kinds.emplace();
         // Inserted mention before assign and sms before email; the body sorts both levels by key.
         kinds["mention"]["sms"] = "off";
         kinds["mention"]["email"] = "now";
         kinds["assign"]["email"] = "daily";
         return c.PmNotificationPreferencesSet(ctx, "acme", p);
       },
       "PUT", kNotes + "/preferences",
       R"({"kinds":{"assign":{"email":"daily"},"mention":{"email":"now","sms":"off"}},)"
       R"("mode":"custom"})"},
  });
  // An offset of 24*3600 = 86400 s is 24 hours and year -1 is below 0; neither time can be
  // written, so each call is refused with the quoted message.
  ExpectRefused({
      {"SnoozedUntilOffsetOf24Hours",
       [](auto& c, auto& ctx) {
         NoticeChange n;
         n.SnoozedUntil = DateTime{2025, 3, 1, 9, 0, 0, 0, 24 * 3600};
         return c.PmNotificationsMark(ctx, "acme", n);
       },
       "timezone hour outside of range [0,23]"},
      {"SnoozedUntilYearBeforeZero",
       [](auto& c, auto& ctx) {
         NoticeChange n;
         n.SnoozedUntil = DateTime{-1, 1, 1, 0, 0, 0, 0, 0};
         return c.PmNotificationsMark(ctx, "acme", n);
       },
       "year outside of range [0,9999]"},
  });
}

}  // namespace
}  // namespace tavro::api
