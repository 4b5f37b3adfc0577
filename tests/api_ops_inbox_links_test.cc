// The inbox's captures and the saved links: the request each operation
// sends, written out by hand. The live stream's wire is in api_ops_wire_test.cc.
#include <gtest/gtest.h>

#include "api/gen/inbox.h"
#include "api/gen/links.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRequests;

// Shared path for link 42 in workspace acme. The link cases add their sub-paths to it, so each of
// them is checked against the same base.
const std::string kLink = "/v1/ws/acme/links/42";

// Each entry names the operation, calls it on the client with fixed arguments, and gives the
// expected method, path and, where one is sent, the exact JSON body. Operations without a body
// string are expected to send none.
TEST(InboxLinkOps, EachSendsItsRequest) {
  ExpectRequests({
      {"PmInbox",
       [](auto& c, auto& ctx) {
         // Status is the only member set, so the query holds just status=open.
         PmInboxParams p{.Status = "open"};
         // The params record goes by pointer. A null pointer drops the query altogether, as
         // InboxNoRecord below shows.
         return c.PmInbox(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/inbox?status=open"},
      {"PmCaptureUpdate",
       [](auto& c, auto& ctx) { return c.PmCaptureUpdate(ctx, "acme", 12, {.Title = "T"}); }, "PUT",
       "/v1/ws/acme/inbox/12", R"({"description":"","title":"T"})"},
      {"PmCaptureConvert",
       [](auto& c, auto& ctx) {
         // Only the item's required members are set. In the expected body, every unset optional
         // member of the item is written as null rather than left out, the description is an empty
         // string, and keys come in alphabetical order, so projectId follows item.
         ConvertIn in{.ProjectId = 4};
         in.Item.Priority = "none";
         in.Item.StateId = 2;
         in.Item.Title = "From the inbox";
         in.Item.TypeId = 1;
         return c.PmCaptureConvert(ctx, "acme", 12, in);
       },
       "POST", "/v1/ws/acme/inbox/12/convert",
       R"({"item":{"attr":null,"cycleId":null,"description":"","due":null,"estimate":null,)"
       R"("extRef":null,"ownerId":null,"parentId":null,"priority":"none",)"
       R"("requesterId":null,"start":null,"stateId":2,"title":"From the inbox",)"
       R"("typeId":1},"projectId":4})"},
      {"PmCaptureDismiss", [](auto& c, auto& ctx) { return c.PmCaptureDismiss(ctx, "acme", 12); },
       "POST", "/v1/ws/acme/inbox/12/dismiss"},
      {"PmCaptureReopen", [](auto& c, auto& ctx) { return c.PmCaptureReopen(ctx, "acme", 12); },
       "POST", "/v1/ws/acme/inbox/12/reopen"},
      {"PmLinks",
       [](auto& c, auto& ctx) {
         // The space in Q is written as a plus. ProjectId and Tag are unset and do not appear at
         // all.
         PmLinksParams p{.Q = "release notes", .Limit = 20};
         return c.PmLinks(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/links?q=release+notes&limit=20"},
      {"PmLinkTags",
       [](auto& c, auto& ctx) {
         // ProjectId is the only member set, so the tags query holds just projectId=3.
         PmLinkTagsParams p{.ProjectId = 3};
         return c.PmLinkTags(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/links/tags?projectId=3"},
      {"PmLinkDelete", [](auto& c, auto& ctx) { return c.PmLinkDelete(ctx, "acme", 42); }, "DELETE",
       kLink},
      {"PmLink", [](auto& c, auto& ctx) { return c.PmLink(ctx, "acme", 42); }, "GET", kLink},
      {"PmLinkUpdate",
       [](auto& c, auto& ctx) { return c.PmLinkUpdate(ctx, "acme", 42, {.Title = "Docs"}); }, "PUT",
       kLink, R"({"description":"","tags":null,"title":"Docs"})"},
      {"PmLinkDismiss", [](auto& c, auto& ctx) { return c.PmLinkDismiss(ctx, "acme", 42); }, "POST",
       kLink + "/dismiss"},
      {"PmLinkEnrich", [](auto& c, auto& ctx) { return c.PmLinkEnrich(ctx, "acme", 42); }, "POST",
       kLink + "/enrich"},
      {"PmLinkUnrelate",
       [](auto& c, auto& ctx) { return c.PmLinkUnrelate(ctx, "acme", 42, "ABC-12"); }, "DELETE",
       kLink + "/items/ABC-12"},
      {"PmLinkRelate", [](auto& c, auto& ctx) { return c.PmLinkRelate(ctx, "acme", 42, "ABC-12"); },
       "PUT", kLink + "/items/ABC-12"},
      {"PmLinkRefetch", [](auto& c, auto& ctx) { return c.PmLinkRefetch(ctx, "acme", 42); }, "POST",
       kLink + "/refetch"},
      {"PmLiveStream", [](auto& c, auto& ctx) { return c.PmLiveStream(ctx, "acme"); }, "GET",
       "/v1/ws/acme/live"},
  });
}

// Query parameters follow the order of the record's members, not the alphabet. In
// LinksEverythingSet the order is projectId, q, tag, limit, while alphabetical order would put
// limit first.
TEST(InboxLinkOps, QueriesInTheRecordsOrder) {
  ExpectRequests({
      {"InboxDismissed",
       [](auto& c, auto& ctx) {
         PmInboxParams p{.Status = "dismissed"};
         return c.PmInbox(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/inbox?status=dismissed"},
      {"InboxRequiredStatusEmpty",
       [](auto& c, auto& ctx) {
         // Status is required, so a default record still writes status= with an empty value. Only
         // a null record leaves the query out.
         PmInboxParams p;
         return c.PmInbox(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/inbox?status="},
      {"InboxStatusEscaped",
       [](auto& c, auto& ctx) {
         // The ampersand is percent-encoded as %26, so it cannot split the value into a second
         // parameter.
         PmInboxParams p{.Status = "a&b"};
         return c.PmInbox(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/inbox?status=a%26b"},
      {"InboxNoRecord", [](auto& c, auto& ctx) { return c.PmInbox(ctx, "acme", nullptr); }, "GET",
       "/v1/ws/acme/inbox"},
      {"LinksEverythingSet",
       [](auto& c, auto& ctx) {
         // Reserved characters in values are escaped: & becomes %26, = becomes %3D, and / becomes
         // %2F. All four members are set, so all four appear.
         PmLinksParams p{.ProjectId = 3, .Q = "a&b=c", .Tag = "ops/infra", .Limit = 5};
         return c.PmLinks(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/links?projectId=3&q=a%26b%3Dc&tag=ops%2Finfra&limit=5"},
  });
  // NoQueryCases builds its cases from the params type and checks every one against the bare links
  // path given here. Any record those cases pass must therefore produce no query string.
  ExpectRequests(testing::NoQueryCases<PmLinksParams>(
      [](auto& c, auto& ctx, auto* p) { return c.PmLinks(ctx, "acme", p); }, "GET",
      "/v1/ws/acme/links"));
  // The same no-query check for tag listing, against the bare tags path.
  ExpectRequests(testing::NoQueryCases<PmLinkTagsParams>(
      [](auto& c, auto& ctx, auto* p) { return c.PmLinkTags(ctx, "acme", p); }, "GET",
      "/v1/ws/acme/links/tags"));
}

// Tags has three states. Never set, it is written as null, as in the PmLinkUpdate case above.
// Filled but empty, it is written as []. Filled with values, it keeps them in the order given.
TEST(InboxLinkOps, LinkTagsNeverSetEmptyOrFilled) {
  ExpectRequests({
      {"Empty",
       [](auto& c, auto& ctx) {
         LinkChange l{.Title = "Docs"};
         // fill() marks Tags as set while leaving it empty, which turns null into [].
         l.Tags.fill();
         return c.PmLinkUpdate(ctx, "acme", 42, l);
       },
       "PUT", kLink, R"({"description":"","tags":[],"title":"Docs"})"},
      {"Filled",
       [](auto& c, auto& ctx) {
         LinkChange l{.Description = "d"};
         // The values b then a come out in that order, so the list is not sorted before it is
         // sent.
         l.Tags = {"b", "a"};
         return c.PmLinkUpdate(ctx, "acme", 42, l);
       },
       "PUT", kLink, R"({"description":"d","tags":["b","a"],"title":""})"},
  });
}

}  // namespace
}  // namespace tavro::api
