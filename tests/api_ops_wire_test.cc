// What only the wire shows of the operations: a POST or PUT without a body
// goes out with "Content-Length: 0" and no Content-Type, a DELETE without a
// body with neither, a DELETE carries its query or its JSON body, a JSON
// body its length, an empty content type its bare field, and the
// workspace's live stream is handed to the caller at its head and read as
// it arrives.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "api/gen/account.h"
#include "api/gen/agents.h"
#include "api/gen/auth.h"
#include "api/gen/client.h"
#include "api/gen/cycles.h"
#include "api/gen/doc_tables.h"
#include "api/gen/project_settings.h"
#include "api/gen/saved_views.h"
#include "api/gen/states_tickets.h"
#include "api/gen/webhooks.h"
#include "tests/support/fake_service.h"
#include "tests/support/op_cases.h"
#include "tests/support/raw_server.h"

namespace tavro::api {
namespace {

using namespace std::chrono_literals;
using testing::ExpectReceived;
using testing::FakeService;
using testing::RawServer;
using testing::Reply;

// One expected request, written as the raw text that reaches the server.
struct WireCase {
  const char* name;
  testing::OpCall call;
  // This is the exact first line, including the HTTP/1.1 version.
  std::string request_line;
  std::vector<std::string> headers;  // besides Host and Accept-Encoding
  std::string body;
};

// Bodyless POSTs and PUTs list only Content-Length: 0, and a bodyless DELETE lists no header. The
// "+1" reaction stays unescaped in its path segment. Content-Length counts body bytes:
// {"archived":false} is 18.
const WireCase kCases[] = {
    {"BodylessPost", [](auto& c, auto& ctx) { return c.PmCycleSummary(ctx, "acme", 7, 3); },
     "POST /v1/ws/acme/projects/7/cycles/3/summary HTTP/1.1", {"Content-Length: 0"}, ""},
    {"BodylessPostWithoutQuery",
     [](auto& c, auto& ctx) { return c.PmWebhookRedeliver(ctx, "acme", 5, 77); },
     "POST /v1/ws/acme/webhooks/5/deliveries/77/redeliver HTTP/1.1", {"Content-Length: 0"}, ""},
    {"BodylessPostOfAFile",
     [](auto& c, auto& ctx) { return c.FileComplete(ctx, "acme", "abc123"); },
     "POST /v1/ws/acme/files/complete/abc123 HTTP/1.1", {"Content-Length: 0"}, ""},
    {"BodylessPostOfAConnection", [](auto& c, auto& ctx) { return c.PmGitSync(ctx, "acme", 3); },
     "POST /v1/ws/acme/git/connections/3/sync HTTP/1.1", {"Content-Length: 0"}, ""},
    {"BodylessPut", [](auto& c, auto& ctx) { return c.PmViewFavorite(ctx, "acme", 11); },
     "PUT /v1/ws/acme/views/11/favorite HTTP/1.1", {"Content-Length: 0"}, ""},
    {"BodylessPutOfAStream",
     [](auto& c, auto& ctx) { return c.FileStream(ctx, "acme", "notes", "9"); },
     "PUT /v1/ws/acme/files/stream/notes/9 HTTP/1.1", {"Content-Length: 0"}, ""},
    {"BodylessPutOfAReaction",
     [](auto& c, auto& ctx) { return c.PmItemReact(ctx, "acme", "ABC-12", 7, "+1"); },
     "PUT /v1/ws/acme/items/ABC-12/comments/7/reactions/+1 HTTP/1.1", {"Content-Length: 0"}, ""},
    {"BodylessPutOfALink",
     [](auto& c, auto& ctx) { return c.PmLinkRelate(ctx, "acme", 42, "ABC-12"); },
     "PUT /v1/ws/acme/links/42/items/ABC-12 HTTP/1.1", {"Content-Length: 0"}, ""},
    {"DeleteWithQuery",
     [](auto& c, auto& ctx) {
       // MoveTo is a query value here, so this DELETE carries no body.
       PmStateDeleteParams p{.MoveTo = 3};
       return c.PmStateDelete(ctx, "acme", 7, 12, &p);
     },
     "DELETE /v1/ws/acme/projects/7/states/12?moveTo=3 HTTP/1.1", {}, ""},
    {"OneFieldBody",
     [](auto& c, auto& ctx) {
       // Even a default record writes its single field as false, which gives 18 bytes.
       return c.PmProjectArchive(ctx, "acme", 7, PmProjectArchiveJSONRequestBody{});
     },
     "PUT /v1/ws/acme/projects/7/archived HTTP/1.1",
     {"Content-Length: 18", "Content-Type: application/json"}, R"({"archived":false})"},
    {"EmptyContentType",
     [](auto& c, auto& ctx) { return c.PmProjectItemPrefixWithBody(ctx, "acme", 7, "", "x"); },
     "POST /v1/ws/acme/projects/7/item-prefix HTTP/1.1", {"Content-Length: 1", "Content-Type:"},
     "x"},
    {"DeleteWithBody",
     [](auto& c, auto& ctx) { return c.WsDelete(ctx, "acme", {.Confirm = "acme"}); },
     "DELETE /v1/ws/acme HTTP/1.1", {"Content-Length: 18", "Content-Type: application/json"},
     R"({"confirm":"acme"})"},
    {"BodylessDelete", [](auto& c, auto& ctx) { return c.PmAgentChatClose(ctx, "acme", 5); },
     "DELETE /v1/ws/acme/agents/chats/5 HTTP/1.1", {}, ""},
    {"BodylessPostOfTheAccount", [](auto& c, auto& ctx) { return c.SessionLogout(ctx); },
     "POST /v1/me/logout HTTP/1.1", {"Content-Length: 0"}, ""},
    {"Patch",
     [](auto& c, auto& ctx) {
       // The attribute map is written as {"attr":{"a":1}}, which is 16 bytes.
       return c.PmTableRowUpdate(ctx, "acme", 1, 2, {.Attr = {{"a", 1}}});
     },
     "PATCH /v1/ws/acme/docs/1/rows/2 HTTP/1.1",
     {"Content-Length: 16", "Content-Type: application/json"}, R"({"attr":{"a":1}})"},
    {"EmptyContentTypeOfASignIn",
     [](auto& c, auto& ctx) { return c.SessionEmailLoginWithBody(ctx, "", "raw"); },
     "POST /v1/auth/email-login HTTP/1.1", {"Content-Length: 3", "Content-Type:"}, "raw"},
};

TEST(OpsOnTheWire, RequestsAsSent) {
  // Every request gets this canned 204 with Connection: close, so no response body is owed.
  RawServer raw("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
  Client client = testing::ClientOf(raw.URL());
  // Index i picks the i-th received request. Cases must therefore run in table order, and each
  // must send exactly one request.
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const WireCase& c = kCases[i];
    SCOPED_TRACE(c.name);
    auto rsp = c.call(client, Context::Background());
    ASSERT_TRUE(rsp) << rsp.error().Text();
    EXPECT_EQ(rsp->status, 204);
    // The empty body is drained to its end before the next case starts.
    ASSERT_TRUE(http::ReadAll(*rsp->body));
    // at(i) pairs this case with the request the server received in the same position.
    std::string got = raw.Received().at(i);
    ExpectReceived(raw, got, c.request_line, c.headers, c.body);
  }
}

// The event stream comes from the fake service. Its second piece is held back, so the test only
// passes if the client hands over the body before it ends.
TEST(OpsOnTheWire, LiveStreamReachesTheCallerAtItsHeadAndIsReadAsItArrives) {
  FakeService svc;
  Reply stream;
  stream.headers = {{"Content-Type", "text/event-stream"}};
  stream.pieces = {"event: item\ndata: {\"code\":\"ABC-1\"}\n\n", "event: item\ndata: {}\n\n"};
  // The second piece would come long after any time-out: the call and the
  // first read can only succeed if neither waits for the whole body.
  stream.piece_delay = 1h;
  svc.On("GET", "/v1/ws/acme/live", stream);
  // The editor adds Authorization to each request, so the test can tell what the editors add from
  // what the sender adds.
  Client client = testing::ClientOf(
      svc.URL(), {WithRequestEditorFn([](const Context&, http::Request& req) -> Status {
        req.headers.Set("Authorization", "Bearer t");
        return {};
      })});

  // The call returns as soon as the head arrives; the body is still open.
  auto rsp = client.PmLiveStream(Context::Background(), "acme");
  ASSERT_TRUE(rsp) << rsp.error().Text();
  EXPECT_EQ(rsp->status, 200);
  EXPECT_EQ(rsp->headers.Get("Content-Type"), "text/event-stream");
  std::string first;
  char buf[16];
  // The first piece is 36 bytes and the buffer holds 16, so at least three reads are needed. Any
  // read may return fewer bytes than asked.
  while (first.size() < stream.pieces[0].size()) {
    auto n = rsp->body->Read(buf, sizeof buf);
    ASSERT_TRUE(n) << n.error().Text();
    // A zero-byte read means the body ended before the first piece was whole.
    ASSERT_GT(*n, 0u) << "the stream ended early";
    first.append(buf, *n);
  }
  EXPECT_EQ(first, stream.pieces[0]);
  // Closing here ends the exchange without waiting the hour for the second piece.
  rsp->body->Close();

  auto reqs = svc.Requests();
  // The fake service must have seen the GET exactly once.
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].target, "/v1/ws/acme/live");
  EXPECT_EQ(reqs[0].body, "");
  // Only what the editors add: the sender asks for no form of its own.
  EXPECT_EQ(reqs[0].Header("Authorization"), "Bearer t");
  EXPECT_EQ(reqs[0].Header("Accept"), std::nullopt);
  EXPECT_EQ(reqs[0].Header("Content-Type"), std::nullopt);
}

}  // namespace
}  // namespace tavro::api
