// The operations on an item from ticket replies through unarchiving: the
// request each one sends, written out by hand, and the e-mail addresses and
// times that must not reach the wire.
#include <gtest/gtest.h>

#include "api/gen/item_time.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::Refuses;
using testing::Sends;
using testing::SendsJSON;

// Target prefix shared by every operation on item ABC-12 in workspace acme.
const std::string kItem = "/v1/ws/acme/items/ABC-12";
// Refusal text expected whenever the reply address does not reduce to exactly one bare address.
constexpr const char* kBadEmail = "email: failed to pass regex validation";

// One time entry reused for both logging and changing, so both calls must send the identical body
// kNinetyMinutes.
TimeLogIn NinetyMinutes() {
  // The offset of 3 * 3600 seconds is written as +03:00; Note is left unset and still goes out as
  // an empty string.
  return {.Billable = false, .Minutes = 90, .StartedAt = {2024, 5, 1, 9, 30, 0, 0, 3 * 3600}};
}
// Keys are in sorted order, note included even though NinetyMinutes never sets it.
constexpr const char* kNinetyMinutes =
    R"({"billable":false,"minutes":90,"note":"","startedAt":"2024-05-01T09:30:00+03:00"})";

// One case per item operation, each checked for method, target under kItem and, for SendsJSON, the
// exact body.
TEST(ItemTimeOps, EachSendsItsRequest) {
  testing::RunOpCases({
      SendsJSON("PmTicketReply",
                [](auto& c, auto& ctx) {
                  return c.PmTicketReply(ctx, "acme", "ABC-12",
                                         {.Body = "Fixed.", .Email = "Ada <ada@example.com>"});
                },
                "POST", kItem + "/replies", R"({"body":"Fixed.","email":"ada@example.com"})"),
      Sends("PmItemRestore",
            [](auto& c, auto& ctx) { return c.PmItemRestore(ctx, "acme", "ABC-12"); }, "POST",
            kItem + "/restore"),
      Sends("PmItemSimilar",
            [](auto& c, auto& ctx) {
              // Check set to true is written as check=true; the next test covers false and the
              // null record.
              PmItemSimilarParams p{.Check = true};
              return c.PmItemSimilar(ctx, "acme", "ABC-12", &p);
            },
            "GET", kItem + "/similar?check=true"),
      Sends("PmItemSummary",
            [](auto& c, auto& ctx) { return c.PmItemSummary(ctx, "acme", "ABC-12"); }, "POST",
            kItem + "/summary"),
      Sends("PmItemTime", [](auto& c, auto& ctx) { return c.PmItemTime(ctx, "acme", "ABC-12"); },
            "GET", kItem + "/time"),
      SendsJSON("PmItemTimeLog",
                [](auto& c, auto& ctx) { return c.PmItemTimeLog(ctx, "acme", "ABC-12", NinetyMinutes()); },
                "POST", kItem + "/time", kNinetyMinutes),
      Sends("PmItemTimeLogDelete",
            [](auto& c, auto& ctx) { return c.PmItemTimeLogDelete(ctx, "acme", "ABC-12", 31); },
            "DELETE", kItem + "/time/31"),
      SendsJSON("PmItemTimeLogChange",
                [](auto& c, auto& ctx) {
                  // The change sends the same body as the log call, but as PUT to the entry's own
                  // path /time/31.
                  return c.PmItemTimeLogChange(ctx, "acme", "ABC-12", 31, NinetyMinutes());
                },
                "PUT", kItem + "/time/31", kNinetyMinutes),
      SendsJSON("PmItemTimer",
                [](auto& c, auto& ctx) { return c.PmItemTimer(ctx, "acme", "ABC-12", {}); }, "POST",
                kItem + "/timer", R"({"note":""})"),
      SendsJSON("PmItemTriage",
                [](auto& c, auto& ctx) {
                  // Until is optional: set here it is written as 2025-06-02T09:00:00Z, and left
                  // unset, as in TriageDuplicateOf, the key is left out.
                  TriageIn t{.Action = "snooze"};
                  t.Until = DateTime{2025, 6, 2, 9, 0, 0, 0, 0};
                  return c.PmItemTriage(ctx, "acme", "ABC-12", t);
                },
                "POST", kItem + "/triage", R"({"action":"snooze","until":"2025-06-02T09:00:00Z"})"),
      Sends("PmItemTriageSuggest",
            [](auto& c, auto& ctx) { return c.PmItemTriageSuggest(ctx, "acme", "ABC-12"); }, "POST",
            kItem + "/triage/suggest"),
      Sends("PmItemUnarchive",
            [](auto& c, auto& ctx) { return c.PmItemUnarchive(ctx, "acme", "ABC-12"); }, "POST",
            kItem + "/unarchive"),
  });
}

// False still writes check=false; only a missing record drops the query.
TEST(ItemTimeOps, SimilarQueryOnlyWhenCheckIsSet) {
  testing::RunOpCases({
      Sends("False",
            [](auto& c, auto& ctx) {
              // An explicit false is kept in the query rather than skipped.
              PmItemSimilarParams p{.Check = false};
              return c.PmItemSimilar(ctx, "acme", "ABC-12", &p);
            },
            "GET", kItem + "/similar?check=false"),
  });
  // SendsNoQuery receives the record pointer as its third argument, so the call is built from
  // whatever record the helper hands in, and each time the target must be bare /similar.
  testing::RunOpCases(testing::SendsNoQuery<PmItemSimilarParams>(
      [](auto& c, auto& ctx, auto* p) { return c.PmItemSimilar(ctx, "acme", "ABC-12", p); }, "GET",
      kItem + "/similar"));
}

// The reply address is trimmed and stripped of any comment before being written, and anything
// other than one address is refused.
TEST(ItemTimeOps, ReplyAddressIsCheckedAndWrittenBare) {
  // Each call captures its own copy of the address and fixes the body to "b".
  auto reply = [](std::string email) {
    return [email](const Client& c, const Context& ctx) {
      return c.PmTicketReply(ctx, "acme", "ABC-12", {.Body = "b", .Email = email});
    };
  };
  testing::RunOpCases({
      SendsJSON("SurroundingBlanks", reply("  ada@example.com  "), "POST", kItem + "/replies",
                R"({"body":"b","email":"ada@example.com"})"),
      SendsJSON("CommentAround", reply("ada@example.com (Ada)"), "POST", kItem + "/replies",
                R"({"body":"b","email":"ada@example.com"})"),
      Refuses("Empty", reply(""), kBadEmail),
      Refuses("TwoAddresses", reply("a@example.com, b@example.com"), kBadEmail),
      Refuses("NoAtSign", reply("ada"), kBadEmail),
      {.name = "WithBodyChecksNothing",
       .send = [](auto& c, auto& ctx) {
         // The raw variant sends the empty address unchecked, with the content type given.
         return c.PmTicketReplyWithBody(ctx, "acme", "ABC-12", "application/json",
                                        R"({"email":""})");
       },
       .method = "POST", .target = kItem + "/replies", .body = R"({"email":""})",
       .content_type = "application/json"},
  });
}

// Covers zero times, out-of-range times and members written only when set, even to zero or false.
TEST(ItemTimeOps, TimesAndOptionalMembers) {
  testing::RunOpCases({
      SendsJSON("StartNeverSet",
                [](auto& c, auto& ctx) { return c.PmItemTimeLog(ctx, "acme", "ABC-12", {}); },
                "POST", kItem + "/time",
                R"({"billable":false,"minutes":0,"note":"","startedAt":"0001-01-01T00:00:00Z"})"),
      Refuses("StartInYear10000",
              [](auto& c, auto& ctx) {
                // Year 10000 is refused when the time is written, before any request exists.
                return c.PmItemTimeLog(ctx, "acme", "ABC-12",
                                       {.StartedAt = {10000, 1, 1, 0, 0, 0, 0, 0}});
              },
              "year outside of range [0,9999]"),
      Refuses("ChangeWithOffsetOf24Hours",
              [](auto& c, auto& ctx) {
                // An offset of -24 hours has an hour part of 24 in magnitude, outside 0 to 23, so
                // the change is refused.
                return c.PmItemTimeLogChange(ctx, "acme", "ABC-12", 31,
                                             {.StartedAt = {2024, 1, 1, 0, 0, 0, 0, -24 * 3600}});
              },
              "timezone hour outside of range [0,23]"),
      Refuses("TriageUntilInYear10000",
              [](auto& c, auto& ctx) {
                TriageIn t{.Action = "snooze"};
                // Until is checked too, although it is optional, so year 10000 there refuses the
                // call.
                t.Until = DateTime{10000, 1, 1, 0, 0, 0, 0, 0};
                return c.PmItemTriage(ctx, "acme", "ABC-12", t);
              },
              "year outside of range [0,9999]"),
      SendsJSON("TimerBillableFalseIsWritten",
                [](auto& c, auto& ctx) {
                  // Billable set to false is still written, unlike the {} case above, where it is
                  // left out.
                  return c.PmItemTimer(ctx, "acme", "ABC-12", {.Billable = false});
                },
                "POST", kItem + "/timer", R"({"billable":false,"note":""})"),
      SendsJSON("TriageDuplicateOf",
                [](auto& c, auto& ctx) {
                  // Of appears only because it was set; until, ownerId and stateId are left out.
                  return c.PmItemTriage(ctx, "acme", "ABC-12", {.Action = "duplicate", .Of = "ABC-3"});
                },
                "POST", kItem + "/triage", R"({"action":"duplicate","of":"ABC-3"})"),
      SendsJSON("TriageZeroIdentifiersAreWritten",
                [](auto& c, auto& ctx) {
                  // OwnerId and StateId set to 0 are still written, so a zero id is not the same
                  // as leaving it unset.
                  return c.PmItemTriage(ctx, "acme", "ABC-12",
                                        {.Action = "accept", .OwnerId = 0, .StateId = 0});
                },
                "POST", kItem + "/triage", R"({"action":"accept","ownerId":0,"stateId":0})"),
  });
}

}  // namespace
}  // namespace tavro::api
