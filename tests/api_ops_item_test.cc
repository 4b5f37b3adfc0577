// The operations on one work item from the item itself through its history:
// the request each one sends, written out by hand, and the values that must
// not reach the wire.
#include <gtest/gtest.h>

#include <cmath>

#include "api/gen/item.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRefused;
using testing::ExpectRequests;

using testing::kItemPath;

// Each entry gives the call, the expected method and path, and the exact body, plus a content type
// where it is not JSON.
TEST(ItemOps, EachSendsItsRequest) {
  ExpectRequests({
      {"PmItemDelete", [](auto& c, auto& ctx) { return c.PmItemDelete(ctx, "acme", "ABC-12"); },
       "DELETE", kItemPath},
      {"PmItemUpdate",
       [](auto& c, auto& ctx) {
         // Only four members are set. The rest of the body shows unset optional members as null,
         // the description as an empty string, and IsDraft left out.
         ItemIn in;
         in.Priority = "high";
         in.StateId = 3;
         in.Title = "T";
         in.TypeId = 1;
         return c.PmItemUpdate(ctx, "acme", "ABC-12", in);
       },
       "PUT", kItemPath,
       R"({"attr":null,"cycleId":null,"description":"","due":null,"estimate":null,)"
       R"("extRef":null,"ownerId":null,"parentId":null,"priority":"high",)"
       R"("requesterId":null,"start":null,"stateId":3,"title":"T","typeId":1})"},
      {"PmItemUpdateWithBody",
       [](auto& c, auto& ctx) {
         // The given content type travels with the request. The case expects text/plain and the
         // body verbatim, with no JSON encoding.
         return c.PmItemUpdateWithBody(ctx, "acme", "ABC-12", "text/plain", "title: x");
       },
       "PUT", kItemPath, "title: x", "text/plain"},
      {"PmItemAgentRuns",
       [](auto& c, auto& ctx) { return c.PmItemAgentRuns(ctx, "acme", "ABC-12"); }, "GET",
       kItemPath + "/agent-runs"},
      {"PmItemAgentRunStart",
       [](auto& c, auto& ctx) {
         // Both members are set and written in alphabetical order.
         return c.PmItemAgentRunStart(ctx, "acme", "ABC-12",
                                      {.AgentId = 5, .Request = "write the tests"});
       },
       "POST", kItemPath + "/agent-runs", R"({"agentId":5,"request":"write the tests"})"},
      {"PmItemApprovals",
       [](auto& c, auto& ctx) { return c.PmItemApprovals(ctx, "acme", "ABC-12"); }, "GET",
       kItemPath + "/approvals"},
      {"PmItemDecide",
       [](auto& c, auto& ctx) {
         // Note is unset but still written as an empty string, not left out.
         return c.PmItemDecide(ctx, "acme", "ABC-12", {.Decision = "rejected"});
       },
       "POST", kItemPath + "/approvals/decision", R"({"decision":"rejected","note":""})"},
      {"PmItemAskApproval",
       [](auto& c, auto& ctx) { return c.PmItemAskApproval(ctx, "acme", "ABC-12"); }, "POST",
       kItemPath + "/approvals/request"},
      {"PmItemArchive", [](auto& c, auto& ctx) { return c.PmItemArchive(ctx, "acme", "ABC-12"); },
       "POST", kItemPath + "/archive"},
      {"PmItemButtons", [](auto& c, auto& ctx) { return c.PmItemButtons(ctx, "acme", "ABC-12"); },
       "GET", kItemPath + "/buttons"},
      {"PmItemPress", [](auto& c, auto& ctx) { return c.PmItemPress(ctx, "acme", "ABC-12", 3); },
       "POST", kItemPath + "/buttons/3"},
      {"PmItemChildren", [](auto& c, auto& ctx) { return c.PmItemChildren(ctx, "acme", "ABC-12"); },
       "GET", kItemPath + "/children"},
      {"PmItemCommentDelete",
       [](auto& c, auto& ctx) { return c.PmItemCommentDelete(ctx, "acme", "ABC-12", 7); }, "DELETE",
       kItemPath + "/comments/7"},
      {"PmItemCommentEdit",
       [](auto& c, auto& ctx) {
         // The comment id 7 becomes its own segment after comments.
         return c.PmItemCommentEdit(ctx, "acme", "ABC-12", 7, {.Body = "Done"});
       },
       "PUT", kItemPath + "/comments/7", R"({"body":"Done"})"},
      {"PmItemUnreact",
       [](auto& c, auto& ctx) { return c.PmItemUnreact(ctx, "acme", "ABC-12", 7, "\U0001F44D"); },
       "DELETE", kItemPath + "/comments/7/reactions/%F0%9F%91%8D"},
      {"PmItemReact",
       [](auto& c, auto& ctx) { return c.PmItemReact(ctx, "acme", "ABC-12", 7, "\U0001F44D"); },
       "PUT", kItemPath + "/comments/7/reactions/%F0%9F%91%8D"},
      {"PmItemDocs", [](auto& c, auto& ctx) { return c.PmItemDocs(ctx, "acme", "ABC-12"); }, "GET",
       kItemPath + "/docs"},
      {"PmItemEstimateSuggest",
       [](auto& c, auto& ctx) { return c.PmItemEstimateSuggest(ctx, "acme", "ABC-12"); }, "POST",
       kItemPath + "/estimate/suggest"},
      {"PmItemGit", [](auto& c, auto& ctx) { return c.PmItemGit(ctx, "acme", "ABC-12"); }, "GET",
       kItemPath + "/git"},
      {"PmItemHistory",
       [](auto& c, auto& ctx) {
         // Both history members are set, and they are written in the order before, then limit.
         PmItemHistoryParams p{.Before = 120, .Limit = 20};
         return c.PmItemHistory(ctx, "acme", "ABC-12", &p);
       },
       "GET", kItemPath + "/history?before=120&limit=20"},
  });
}

// Path values are escaped only as far as needed to stay one segment. + and : are kept, / becomes
// %2F, letter case is left alone, and an emoji is percent-encoded from its UTF-8 bytes, as in the
// reaction cases above.
TEST(ItemOps, PathValuesStayOneSegmentAsGiven) {
  ExpectRequests({
      {"ShortNameKeepsPlus",
       [](auto& c, auto& ctx) { return c.PmItemReact(ctx, "acme", "ABC-12", 7, "+1"); }, "PUT",
       kItemPath + "/comments/7/reactions/+1"},
      {"ShortNameKeepsColons",
       [](auto& c, auto& ctx) { return c.PmItemReact(ctx, "acme", "ABC-12", 7, ":tada:"); }, "PUT",
       kItemPath + "/comments/7/reactions/:tada:"},
      {"SlashInsideTheValue",
       [](auto& c, auto& ctx) { return c.PmItemReact(ctx, "acme", "ABC-12", 7, "a/b"); }, "PUT",
       kItemPath + "/comments/7/reactions/a%2Fb"},
      {"LowerCaseCodeUnchanged",
       [](auto& c, auto& ctx) { return c.PmItemDelete(ctx, "acme", "abc-12"); }, "DELETE",
       "/v1/ws/acme/items/abc-12"},
  });
  // A segment of . or .. would be read as a relative path step, so such values are refused rather
  // than sent.
  ExpectRefused({
      {"DotDotEmoji",
       [](auto& c, auto& ctx) { return c.PmItemUnreact(ctx, "acme", "ABC-12", 7, ".."); },
       "cannot be sent as a path segment"},
      {"DotCode", [](auto& c, auto& ctx) { return c.PmItemGit(ctx, "acme", "."); },
       "cannot be sent as a path segment"},
  });
}

// Each history member appears only when set, and the absence of a member is told apart from its
// zero value.
TEST(ItemOps, HistoryQueryHoldsOnlyWhatIsSet) {
  ExpectRequests({
      {"LimitOnly",
       [](auto& c, auto& ctx) {
         PmItemHistoryParams p{.Limit = 20};
         return c.PmItemHistory(ctx, "acme", "ABC-12", &p);
       },
       "GET", kItemPath + "/history?limit=20"},
      {"ZeroIsSet",
       [](auto& c, auto& ctx) {
         // Before = 0 writes before=0, so zero counts as set.
         PmItemHistoryParams p{.Before = 0};
         return c.PmItemHistory(ctx, "acme", "ABC-12", &p);
       },
       "GET", kItemPath + "/history?before=0"},
  });
  // The generated cases are all checked against the bare history path, so each record they pass
  // must produce no query.
  ExpectRequests(testing::NoQueryCases<PmItemHistoryParams>(
      [](auto& c, auto& ctx, auto* p) { return c.PmItemHistory(ctx, "acme", "ABC-12", p); }, "GET",
      kItemPath + "/history"));
}

// Bodies write exactly what the record's members hold, and the encoder checks only that the values
// can be written as JSON.
TEST(ItemOps, BodiesAsTheirFieldsSay) {
  ExpectRequests({
      {"UpdateWithEmptyAttrAndDraftSet",
       [](auto& c, auto& ctx) {
         // Attr filled with no entries writes {} instead of null. IsDraft appears only because it
         // was set, here to false. Due is written as a date.
         ItemIn in;
         in.Attr.fill();
         in.IsDraft = false;
         in.Due = Date{2025, 3, 31};
         return c.PmItemUpdate(ctx, "acme", "ABC-12", in);
       },
       "PUT", kItemPath,
       R"({"attr":{},"cycleId":null,"description":"","due":"2025-03-31","estimate":null,)"
       R"("extRef":null,"isDraft":false,"ownerId":null,"parentId":null,"priority":"",)"
       R"("requesterId":null,"start":null,"stateId":0,"title":"","typeId":0})"},
      {"DecisionOutsideTheListIsSent",
       [](auto& c, auto& ctx) {
         return c.PmItemDecide(ctx, "acme", "ABC-12", {.Decision = "maybe", .Note = "<ok> & go"});
       },
       "POST", kItemPath + "/approvals/decision",
       R"({"decision":"maybe","note":"\u003cok\u003e \u0026 go"})"},
      {"OneFieldBodyIsStillAnObject",
       [](auto& c, auto& ctx) { return c.PmItemCommentEdit(ctx, "acme", "ABC-12", 7, {}); }, "PUT",
       kItemPath + "/comments/7", R"({"body":""})"},
  });
  // The only refusal here comes from encoding the body, not from checking the request.
  ExpectRefused({
      {"UpdateWithNonFiniteAttr",
       [](auto& c, auto& ctx) {
         ItemIn in;
         // NaN has no JSON form, so the encoder refuses the whole body with the unsupported-value
         // error.
         in.Attr["weight"] = json::Value(std::nan(""));
         return c.PmItemUpdate(ctx, "acme", "ABC-12", in);
       },
       "json: unsupported value: NaN"},
  });
}

}  // namespace
}  // namespace tavro::api
