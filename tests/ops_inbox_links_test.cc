// The inbox's captures and the saved links: the request each operation
// sends, written out by hand. The live stream's wire is in ops_wire_test.cc.
#include <gtest/gtest.h>

#include "api/gen/inbox.h"
#include "api/gen/links.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::Sends;
using testing::SendsJSON;

// The path of link 42, shared by every per-link operation below.
const std::string kLink = "/v1/ws/acme/links/42";

// One row per operation. Sends checks the method and the path with its query, and SendsJSON also
// checks the exact body. Bodies list keys in alphabetical order with every field present: unset
// strings as "" and unset optional values as null.
TEST(InboxLinkOps, EachSendsItsRequest) {
  testing::RunOpCases({
      Sends("PmInbox",
            [](auto& c, auto& ctx) {
              PmInboxParams p{.Status = "open"};
              return c.PmInbox(ctx, "acme", &p);
            },
            "GET", "/v1/ws/acme/inbox?status=open"),
      SendsJSON("PmCaptureUpdate",
                [](auto& c, auto& ctx) { return c.PmCaptureUpdate(ctx, "acme", 12, {.Title = "T"}); },
                "PUT", "/v1/ws/acme/inbox/12", R"({"description":"","title":"T"})"),
      SendsJSON("PmCaptureConvert",
                [](auto& c, auto& ctx) {
                  // Only the fields set here carry values. Every other item field goes out as
                  // null, except description, which goes out as an empty string.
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
                R"("typeId":1},"projectId":4})"),
      Sends("PmCaptureDismiss",
            [](auto& c, auto& ctx) { return c.PmCaptureDismiss(ctx, "acme", 12); }, "POST",
            "/v1/ws/acme/inbox/12/dismiss"),
      Sends("PmCaptureReopen",
            [](auto& c, auto& ctx) { return c.PmCaptureReopen(ctx, "acme", 12); }, "POST",
            "/v1/ws/acme/inbox/12/reopen"),
      Sends("PmLinks",
            [](auto& c, auto& ctx) {
              // The blank in the query value is encoded as '+'.
              PmLinksParams p{.Q = "release notes", .Limit = 20};
              return c.PmLinks(ctx, "acme", &p);
            },
            "GET", "/v1/ws/acme/links?q=release+notes&limit=20"),
      Sends("PmLinkTags",
            [](auto& c, auto& ctx) {
              PmLinkTagsParams p{.ProjectId = 3};
              return c.PmLinkTags(ctx, "acme", &p);
            },
            "GET", "/v1/ws/acme/links/tags?projectId=3"),
      Sends("PmLinkDelete", [](auto& c, auto& ctx) { return c.PmLinkDelete(ctx, "acme", 42); },
            "DELETE", kLink),
      Sends("PmLink", [](auto& c, auto& ctx) { return c.PmLink(ctx, "acme", 42); }, "GET", kLink),
      SendsJSON("PmLinkUpdate",
                [](auto& c, auto& ctx) { return c.PmLinkUpdate(ctx, "acme", 42, {.Title = "Docs"}); },
                "PUT", kLink, R"({"description":"","tags":null,"title":"Docs"})"),
      Sends("PmLinkDismiss", [](auto& c, auto& ctx) { return c.PmLinkDismiss(ctx, "acme", 42); },
            "POST", kLink + "/dismiss"),
      Sends("PmLinkEnrich", [](auto& c, auto& ctx) { return c.PmLinkEnrich(ctx, "acme", 42); },
            "POST", kLink + "/enrich"),
      Sends("PmLinkUnrelate",
            [](auto& c, auto& ctx) { return c.PmLinkUnrelate(ctx, "acme", 42, "ABC-12"); }, "DELETE",
            kLink + "/items/ABC-12"),
      Sends("PmLinkRelate",
            [](auto& c, auto& ctx) { return c.PmLinkRelate(ctx, "acme", 42, "ABC-12"); }, "PUT",
            kLink + "/items/ABC-12"),
      Sends("PmLinkRefetch", [](auto& c, auto& ctx) { return c.PmLinkRefetch(ctx, "acme", 42); },
            "POST", kLink + "/refetch"),
      Sends("PmLiveStream", [](auto& c, auto& ctx) { return c.PmLiveStream(ctx, "acme"); }, "GET",
            "/v1/ws/acme/live"),
  });
}

// Query parameters follow the order in which the record declares its fields, and the designated
// initializer below must use that same order: projectId, q, tag, limit, which is not alphabetical.
// An empty status is still sent as "status=", while a null record sends no query at all.
TEST(InboxLinkOps, QueriesInTheRecordsOrder) {
  testing::RunOpCases({
      Sends("InboxDismissed",
            [](auto& c, auto& ctx) {
              PmInboxParams p{.Status = "dismissed"};
              return c.PmInbox(ctx, "acme", &p);
            },
            "GET", "/v1/ws/acme/inbox?status=dismissed"),
      Sends("InboxRequiredStatusEmpty",
            [](auto& c, auto& ctx) {
              PmInboxParams p;
              return c.PmInbox(ctx, "acme", &p);
            },
            "GET", "/v1/ws/acme/inbox?status="),
      Sends("InboxStatusEscaped",
            [](auto& c, auto& ctx) {
              // An '&' in a value is percent-encoded so that it cannot start a new parameter.
              PmInboxParams p{.Status = "a&b"};
              return c.PmInbox(ctx, "acme", &p);
            },
            "GET", "/v1/ws/acme/inbox?status=a%26b"),
      Sends("InboxNoRecord", [](auto& c, auto& ctx) { return c.PmInbox(ctx, "acme", nullptr); },
            "GET", "/v1/ws/acme/inbox"),
      Sends("LinksEverythingSet",
            [](auto& c, auto& ctx) {
              // '&', '=' and '/' in values are percent-encoded, while the parameter separators
              // stay literal.
              PmLinksParams p{.ProjectId = 3, .Q = "a&b=c", .Tag = "ops/infra", .Limit = 5};
              return c.PmLinks(ctx, "acme", &p);
            },
            "GET", "/v1/ws/acme/links?projectId=3&q=a%26b%3Dc&tag=ops%2Finfra&limit=5"),
  });
  // SendsNoQuery supplies the record pointer itself. When no parameter is set, the path must carry
  // no query.
  testing::RunOpCases(testing::SendsNoQuery<PmLinksParams>(
      [](auto& c, auto& ctx, auto* p) { return c.PmLinks(ctx, "acme", p); }, "GET",
      "/v1/ws/acme/links"));
  testing::RunOpCases(testing::SendsNoQuery<PmLinkTagsParams>(
      [](auto& c, auto& ctx, auto* p) { return c.PmLinkTags(ctx, "acme", p); }, "GET",
      "/v1/ws/acme/links/tags"));
}

// Tags take three forms on the wire. Never set gives null, as in PmLinkUpdate above. fill() with
// nothing added gives an empty array. Given values are sent in the order given, without sorting.
TEST(InboxLinkOps, LinkTagsNeverSetEmptyOrFilled) {
  testing::RunOpCases({
      SendsJSON("Empty",
                [](auto& c, auto& ctx) {
                  LinkChange l{.Title = "Docs"};
                  // fill() marks the tag list as set while leaving it empty, so [] is sent instead
                  // of null.
                  l.Tags.fill();
                  return c.PmLinkUpdate(ctx, "acme", 42, l);
                },
                "PUT", kLink, R"({"description":"","tags":[],"title":"Docs"})"),
      SendsJSON("Filled",
                [](auto& c, auto& ctx) {
                  LinkChange l{.Description = "d"};
                  l.Tags = {"b", "a"};
                  return c.PmLinkUpdate(ctx, "acme", 42, l);
                },
                "PUT", kLink, R"({"description":"d","tags":["b","a"],"title":""})"),
  });
}

}  // namespace
}  // namespace tavro::api
