// The operations on an item from ticket replies through unarchiving: the
// request each one sends, written out by hand, and the e-mail addresses and
// times that must not reach the wire.
#include <gtest/gtest.h>

#include "api/gen/item_time.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRefused;
using testing::ExpectRequests;

using testing::kBadEmail;
using testing::kItemPath;

// One time log is shared by the log and change cases, so both must encode to the same
// kNinetyMinutes body.
TimeLogIn NinetyMinutes() {
  // 3 * 3600 = 10800 seconds of offset is written as +03:00. Billable false appears because it was
  // set.
  return {.Billable = false, .Minutes = 90, .StartedAt = {2024, 5, 1, 9, 30, 0, 0, 3 * 3600}};
}
// The expected body has keys in alphabetical order, and the unset note is written as an empty
// string.
constexpr const char* kNinetyMinutes =
    R"({"billable":false,"minutes":90,"note":"","startedAt":"2024-05-01T09:30:00+03:00"})";

// Each entry gives the call, the expected method and path, and the exact JSON body when one is
// sent.
TEST(ItemTimeOps, EachSendsItsRequest) {
  ExpectRequests({
      {"PmTicketReply",
       [](auto& c, auto& ctx) {
         return c.PmTicketReply(ctx, "acme", "ABC-12",
                                {.Body = "Fixed.", .Email = "Ada <ada@example.com>"});
       },
       "POST", kItemPath + "/replies", R"({"body":"Fixed.","email":"ada@example.com"})"},
      {"PmItemRestore", [](auto& c, auto& ctx) { return c.PmItemRestore(ctx, "acme", "ABC-12"); },
       "POST", kItemPath + "/restore"},
      {"PmItemSimilar",
       [](auto& c, auto& ctx) {
         // Check true is written as check=true.
         PmItemSimilarParams p{.Check = true};
         return c.PmItemSimilar(ctx, "acme", "ABC-12", &p);
       },
       "GET", kItemPath + "/similar?check=true"},
      {"PmItemSummary", [](auto& c, auto& ctx) { return c.PmItemSummary(ctx, "acme", "ABC-12"); },
       "POST", kItemPath + "/summary"},
      {"PmItemTime", [](auto& c, auto& ctx) { return c.PmItemTime(ctx, "acme", "ABC-12"); }, "GET",
       kItemPath + "/time"},
      {"PmItemTimeLog",
       [](auto& c, auto& ctx) { return c.PmItemTimeLog(ctx, "acme", "ABC-12", NinetyMinutes()); },
       "POST", kItemPath + "/time", kNinetyMinutes},
      {"PmItemTimeLogDelete",
       [](auto& c, auto& ctx) { return c.PmItemTimeLogDelete(ctx, "acme", "ABC-12", 31); },
       "DELETE", kItemPath + "/time/31"},
      {"PmItemTimeLogChange",
       [](auto& c, auto& ctx) {
         return c.PmItemTimeLogChange(ctx, "acme", "ABC-12", 31, NinetyMinutes());
       },
       "PUT", kItemPath + "/time/31", kNinetyMinutes},
      {"PmItemTimer", [](auto& c, auto& ctx) { return c.PmItemTimer(ctx, "acme", "ABC-12", {}); },
       "POST", kItemPath + "/timer", R"({"note":""})"},
      {"PmItemTriage",
       [](auto& c, auto& ctx) {
         // Until is set after construction. With a zero offset it is written with a trailing Z.
         TriageIn t{.Action = "snooze"};
         t.Until = DateTime{2025, 6, 2, 9, 0, 0, 0, 0};
         return c.PmItemTriage(ctx, "acme", "ABC-12", t);
       },
       "POST", kItemPath + "/triage", R"({"action":"snooze","until":"2025-06-02T09:00:00Z"})"},
      {"PmItemTriageSuggest",
       [](auto& c, auto& ctx) { return c.PmItemTriageSuggest(ctx, "acme", "ABC-12"); }, "POST",
       kItemPath + "/triage/suggest"},
      {"PmItemUnarchive",
       [](auto& c, auto& ctx) { return c.PmItemUnarchive(ctx, "acme", "ABC-12"); }, "POST",
       kItemPath + "/unarchive"},
  });
}

// Check is written whenever it is set, false included. Only an unset Check, or a null record,
// leaves the query out.
TEST(ItemTimeOps, SimilarQueryOnlyWhenCheckIsSet) {
  ExpectRequests({
      {"False",
       [](auto& c, auto& ctx) {
         PmItemSimilarParams p{.Check = false};
         return c.PmItemSimilar(ctx, "acme", "ABC-12", &p);
       },
       "GET", kItemPath + "/similar?check=false"},
  });
  ExpectRequests(testing::NoQueryCases<PmItemSimilarParams>(
      [](auto& c, auto& ctx, auto* p) { return c.PmItemSimilar(ctx, "acme", "ABC-12", p); }, "GET",
      kItemPath + "/similar"));
}

TEST(ItemTimeOps, ReplyAddressIsCheckedAndWrittenBare) {
  // reply builds a call for a given address, so the cases differ only in the e-mail. The inner
  // lambda captures email by value.
  auto reply = [](std::string email) {
    return [email](const Client& c, const Context& ctx) {
      return c.PmTicketReply(ctx, "acme", "ABC-12", {.Body = "b", .Email = email});
    };
  };
  // Blanks around the address and a trailing parenthesized comment are both stripped, leaving the
  // bare address in the body.
  ExpectRequests({
      {"SurroundingBlanks", reply("  ada@example.com  "), "POST", kItemPath + "/replies",
       R"({"body":"b","email":"ada@example.com"})"},
      {"CommentAround", reply("ada@example.com (Ada)"), "POST", kItemPath + "/replies",
       R"({"body":"b","email":"ada@example.com"})"},
      {"WithBodyChecksNothing",
       [](auto& c, auto& ctx) {
         // The raw body is sent unchecked, so an empty address passes here although the typed call
         // refuses it.
         return c.PmTicketReplyWithBody(ctx, "acme", "ABC-12", "application/json",
                                        R"({"email":""})");
       },
       "POST", kItemPath + "/replies", R"({"email":""})"},
  });
  // The typed call accepts exactly one parseable address. An empty string, a comma-separated pair
  // and text without an @ are all refused with kBadEmail.
  ExpectRefused({
      {"Empty", reply(""), kBadEmail},
      {"TwoAddresses", reply("a@example.com, b@example.com"), kBadEmail},
      {"NoAtSign", reply("ada"), kBadEmail},
  });
}

// Times are checked for a four-digit year and an offset of less than 24 hours. Optional triage
// members appear only when set.
TEST(ItemTimeOps, TimesAndOptionalMembers) {
  ExpectRequests({
      {"StartNeverSet",
       [](auto& c, auto& ctx) { return c.PmItemTimeLog(ctx, "acme", "ABC-12", {}); }, "POST",
       kItemPath + "/time",
       R"({"billable":false,"minutes":0,"note":"","startedAt":"0001-01-01T00:00:00Z"})"},
      {"TimerBillableFalseIsWritten",
       [](auto& c, auto& ctx) { return c.PmItemTimer(ctx, "acme", "ABC-12", {.Billable = false}); },
       "POST", kItemPath + "/timer", R"({"billable":false,"note":""})"},
      {"TriageDuplicateOf",
       [](auto& c, auto& ctx) {
         // Of appears because it was set. OwnerId, StateId and Until are unset and left out of the
         // body.
         return c.PmItemTriage(ctx, "acme", "ABC-12", {.Action = "duplicate", .Of = "ABC-3"});
       },
       "POST", kItemPath + "/triage", R"({"action":"duplicate","of":"ABC-3"})"},
      {"TriageZeroIdentifiersAreWritten",
       [](auto& c, auto& ctx) {
         // OwnerId and StateId 0 are written because they were set, not treated as absent.
         return c.PmItemTriage(ctx, "acme", "ABC-12",
                               {.Action = "accept", .OwnerId = 0, .StateId = 0});
       },
       "POST", kItemPath + "/triage", R"({"action":"accept","ownerId":0,"stateId":0})"},
  });
  ExpectRefused({
      {"StartInYear10000",
       [](auto& c, auto& ctx) {
         // A year of 10000 cannot be written with four digits, so the log is refused.
         return c.PmItemTimeLog(ctx, "acme", "ABC-12", {.StartedAt = {10000, 1, 1, 0, 0, 0, 0, 0}});
       },
       "year outside of range [0,9999]"},
      {"ChangeWithOffsetOf24Hours",
       [](auto& c, auto& ctx) {
         // -24 * 3600 = -86400 seconds is an offset of -24:00, and its hour falls outside 0 to 23,
         // so the change is refused.
         return c.PmItemTimeLogChange(ctx, "acme", "ABC-12", 31,
                                      {.StartedAt = {2024, 1, 1, 0, 0, 0, 0, -24 * 3600}});
       },
       "timezone hour outside of range [0,23]"},
      {"TriageUntilInYear10000",
       [](auto& c, auto& ctx) {
         // Until is a DateTime as well, so it carries the same year limit as StartedAt.
         TriageIn t{.Action = "snooze"};
         t.Until = DateTime{10000, 1, 1, 0, 0, 0, 0, 0};
         return c.PmItemTriage(ctx, "acme", "ABC-12", t);
       },
       "year outside of range [0,9999]"},
  });
}

}  // namespace
}  // namespace tavro::api
