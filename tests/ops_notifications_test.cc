// The caller's notifications: the request each operation sends, written out
// by hand.
#include <gtest/gtest.h>

#include "api/gen/notifications.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::Refuses;
using testing::Sends;
using testing::SendsJSON;

// Base target for every notification operation of workspace acme.
const std::string kNotes = "/v1/ws/acme/notifications";

// Each case pairs one notification call with its method, target and, where it has a body, the
// exact JSON expected.
TEST(NotificationOps, EachSendsItsRequest) {
  testing::RunOpCases({
      Sends("PmNotifications",
            [](auto& c, auto& ctx) {
              // Box precedes limit in the query, whatever order the fields are set in.
              PmNotificationsParams p{.Box = "inbox", .Limit = 20};
              return c.PmNotifications(ctx, "acme", &p);
            },
            "GET", kNotes + "?box=inbox&limit=20"),
      SendsJSON("PmNotificationsMark",
                [](auto& c, auto& ctx) {
                  // Unset optional members done, read-less peers and snoozedUntil go out as null,
                  // while wake, a plain flag, goes out as false.
                  NoticeChange n{.Read = true};
                  // Ids is assigned after the initializer and written as [1,2].
                  n.Ids = {1, 2};
                  return c.PmNotificationsMark(ctx, "acme", n);
                },
                "PATCH", kNotes,
                R"({"done":null,"ids":[1,2],"read":true,"snoozedUntil":null,"wake":false})"),
      Sends("PmNotificationChannels",
            [](auto& c, auto& ctx) { return c.PmNotificationChannels(ctx, "acme"); }, "GET",
            kNotes + "/channels"),
      SendsJSON("PmNotificationSMSLink",
                [](auto& c, auto& ctx) {
                  // The number is passed through as written, with its leading plus sign.
                  return c.PmNotificationSMSLink(ctx, "acme", {.Number = "+905550000000"});
                },
                "POST", kNotes + "/channels/sms", R"({"number":"+905550000000"})"),
      SendsJSON("PmNotificationSMSConfirm",
                [](auto& c, auto& ctx) {
                  return c.PmNotificationSMSConfirm(ctx, "acme", {.Code = "123456"});
                },
                "POST", kNotes + "/channels/sms/confirm", R"({"code":"123456"})"),
      Sends("PmNotificationTelegramLink",
            [](auto& c, auto& ctx) { return c.PmNotificationTelegramLink(ctx, "acme"); }, "POST",
            kNotes + "/channels/telegram"),
      SendsJSON("PmNotificationWhatsAppLink",
                [](auto& c, auto& ctx) {
                  return c.PmNotificationWhatsAppLink(ctx, "acme", {.Number = "+905550000000"});
                },
                "POST", kNotes + "/channels/whatsapp", R"({"number":"+905550000000"})"),
      SendsJSON("PmNotificationWhatsAppConfirm",
                [](auto& c, auto& ctx) {
                  return c.PmNotificationWhatsAppConfirm(ctx, "acme", {.Code = "654321"});
                },
                "POST", kNotes + "/channels/whatsapp/confirm", R"({"code":"654321"})"),
      Sends("PmNotificationChannelUnlink",
            [](auto& c, auto& ctx) { return c.PmNotificationChannelUnlink(ctx, "acme", "x"); },
            "DELETE", kNotes + "/channels/x"),
      Sends("PmNotificationCounts",
            [](auto& c, auto& ctx) { return c.PmNotificationCounts(ctx, "acme"); }, "GET",
            kNotes + "/counts"),
      Sends("PmNotificationPreferences",
            [](auto& c, auto& ctx) { return c.PmNotificationPreferences(ctx, "acme"); }, "GET",
            kNotes + "/preferences"),
      SendsJSON("PmNotificationPreferencesSet",
                [](auto& c, auto& ctx) {
                  // Preferences sent with only the mode set leave kinds out of the body.
                  return c.PmNotificationPreferencesSet(ctx, "acme", {.Mode = "tenant"});
                },
                "PUT", kNotes + "/preferences", R"({"mode":"tenant"})"),
      SendsJSON("PmNotificationQuietHours",
                [](auto& c, auto& ctx) { return c.PmNotificationQuietHours(ctx, "acme", {}); },
                "PUT", kNotes + "/quiet-hours", R"({"from":"","on":false,"to":""})"),
      Sends("PmNotificationsReadAll",
            [](auto& c, auto& ctx) { return c.PmNotificationsReadAll(ctx, "acme"); }, "POST",
            kNotes + "/read-all"),
      SendsJSON("PmNotificationTodayMailSet",
                [](auto& c, auto& ctx) {
                  // All three members are written, including ai when false.
                  return c.PmNotificationTodayMailSet(ctx, "acme",
                                                      {.Ai = false, .Hour = 8, .On = true});
                },
                "PUT", kNotes + "/today-mail", R"({"ai":false,"hour":8,"on":true})"),
  });
}

// Box and limit are always written, before only when set; a null record drops the query entirely.
TEST(NotificationOps, ListingQueryRequiredAndOptional) {
  testing::RunOpCases({
      Sends("BeforeBetweenBoxAndLimit",
            [](auto& c, auto& ctx) {
              // The order is fixed at box, before, limit, as the expected target shows.
              PmNotificationsParams p{.Box = "snoozed", .Before = 900, .Limit = 20};
              return c.PmNotifications(ctx, "acme", &p);
            },
            "GET", kNotes + "?box=snoozed&before=900&limit=20"),
      Sends("ZeroValuesStillWritten",
            [](auto& c, auto& ctx) {
              // A default record still writes box with an empty value and limit as 0.
              PmNotificationsParams p;
              // Passing the record rather than nullptr is what keeps box= and limit=0 in the
              // query.
              return c.PmNotifications(ctx, "acme", &p);
            },
            "GET", kNotes + "?box=&limit=0"),
      Sends("NoRecord",
            [](auto& c, auto& ctx) { return c.PmNotifications(ctx, "acme", nullptr); }, "GET",
            kNotes),
      Sends("ChannelWithSlash",
            [](auto& c, auto& ctx) { return c.PmNotificationChannelUnlink(ctx, "acme", "sms/2"); },
            "DELETE", kNotes + "/channels/sms%2F2"),
  });
}

// Covers how optional times, lists and maps in notification bodies are written or refused.
TEST(NotificationOps, BodiesAsTheirFieldsSay) {
  testing::RunOpCases({
      SendsJSON("SnoozedUntilUTC",
                [](auto& c, auto& ctx) {
                  // With only SnoozedUntil set, every other optional member stays null and wake
                  // stays false.
                  NoticeChange n;
                  // A zero offset with no fraction is written with a trailing Z.
                  n.SnoozedUntil = DateTime{2025, 3, 1, 9, 0, 0, 0, 0};
                  return c.PmNotificationsMark(ctx, "acme", n);
                },
                "PATCH", kNotes,
                R"({"done":null,"ids":null,"read":null,"snoozedUntil":"2025-03-01T09:00:00Z",)"
                R"("wake":false})"),
      SendsJSON("SnoozedUntilWithOffsetAndFraction",
                [](auto& c, auto& ctx) {
                  // Done set to false is written as false, not null, and wake true replaces the
                  // default.
                  NoticeChange n{.Done = false, .Wake = true};
                  // fill() makes Ids present but empty, so it goes out as [] rather than null.
                  n.Ids.fill();
                  // 500000000 ns and 3 * 3600 s become .5 and +03:00 in the written time.
                  n.SnoozedUntil = DateTime{2025, 3, 1, 9, 0, 0, 500000000, 3 * 3600};
                  return c.PmNotificationsMark(ctx, "acme", n);
                },
                "PATCH", kNotes,
                R"({"done":false,"ids":[],"read":null,)"
                R"("snoozedUntil":"2025-03-01T09:00:00.5+03:00","wake":true})"),
      Refuses("SnoozedUntilOffsetOf24Hours",
              [](auto& c, auto& ctx) {
                // A default record with only the snooze time set, so the offset alone triggers the
                // refusal.
                NoticeChange n;
                // An offset of exactly 24 hours is one past the highest hour allowed, so the call
                // is refused.
                n.SnoozedUntil = DateTime{2025, 3, 1, 9, 0, 0, 0, 24 * 3600};
                return c.PmNotificationsMark(ctx, "acme", n);
              },
              "timezone hour outside of range [0,23]"),
      Refuses("SnoozedUntilYearBeforeZero",
              [](auto& c, auto& ctx) {
                // Same bare record, so the year alone triggers the refusal.
                NoticeChange n;
                // Year -1 is below the range [0,9999] and refused just as 10000 is.
                n.SnoozedUntil = DateTime{-1, 1, 1, 0, 0, 0, 0, 0};
                return c.PmNotificationsMark(ctx, "acme", n);
              },
              "year outside of range [0,9999]"),
      SendsJSON("SMSNumberEmptyIsWritten",
                [](auto& c, auto& ctx) { return c.PmNotificationSMSLink(ctx, "acme", {}); }, "POST",
                kNotes + "/channels/sms", R"({"number":""})"),
      SendsJSON("WhatsAppWithoutNumber",
                [](auto& c, auto& ctx) { return c.PmNotificationWhatsAppLink(ctx, "acme", {}); },
                "POST", kNotes + "/channels/whatsapp", "{}"),
      SendsJSON("KindsSetButEmpty",
                [](auto& c, auto& ctx) {
                  // Mode is custom, and kinds below is present but holds no entries.
                  UserPrefs p{.Mode = "custom"};
                  // emplace() makes Kinds present and fill() leaves its map empty, so the body
                  // writes "kinds":{}.
                  p.Kinds.emplace().fill();
                  return c.PmNotificationPreferencesSet(ctx, "acme", p);
                },
                "PUT", kNotes + "/preferences", R"({"kinds":{},"mode":"custom"})"),
      SendsJSON("KindsSortedAtBothLevels",
                [](auto& c, auto& ctx) {
                  // Kinds is filled out of order to show that keys are sorted at both levels.
                  UserPrefs p{.Mode = "custom"};
                  // kinds refers into p, so the entries below land in the body that is sent.
                  auto& kinds = p.Kinds.emplace();
                  // sms is added before email under mention, yet email is written first.
                  kinds["mention"]["sms"] = "off";
                  kinds["mention"]["email"] = "now";
                  // assign is added last but written first, since the outer keys are sorted too.
                  kinds["assign"]["email"] = "daily";
                  return c.PmNotificationPreferencesSet(ctx, "acme", p);
                },
                "PUT", kNotes + "/preferences",
                R"({"kinds":{"assign":{"email":"daily"},"mention":{"email":"now","sms":"off"}},)"
                R"("mode":"custom"})"),
  });
}

}  // namespace
}  // namespace tavro::api
