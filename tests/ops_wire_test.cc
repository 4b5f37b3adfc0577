// What only the wire shows of the raw operations: the request exactly as it
// leaves the client, head and body, read by a loopback server that keeps
// the bytes as they arrived.
#include <gtest/gtest.h>

#include "api/gen/account.h"
#include "api/gen/agents.h"
#include "api/gen/auth.h"
#include "api/gen/doc_tables.h"
#include "tests/support/op_requests.h"
#include "tests/support/raw_server.h"

namespace tavro::api {
namespace {

using testing::HeaderLinesOf;
using testing::RawServer;

// One request as the server must see it: the exact request line, the headers other than Host and
// Accept-Encoding (the loop adds those two to every case), and the body that must close the bytes.
struct WireCase {
  std::string name;
  testing::OpCall call;
  std::string request_line;
  std::vector<std::string> headers;  // besides Host and Accept-Encoding
  std::string body;
};

// The cases share one server, and each case's bytes are taken from Received() by the case's index,
// so the requests must reach the server in the order the cases are listed.
TEST(OpsOnTheWire, RequestsAsSent) {
  const std::vector<WireCase> cases = {
      {"WsDelete: a DELETE with a JSON body",
       [](auto& c, auto& ctx) { return c.WsDelete(ctx, "acme", {.Confirm = "acme"}); },
       "DELETE /v1/ws/acme HTTP/1.1",
       {"Content-Length: 18", "Content-Type: application/json"},
       R"({"confirm":"acme"})"},
      {"PmAgentChatClose: a DELETE without a body",
       [](auto& c, auto& ctx) { return c.PmAgentChatClose(ctx, "acme", 5); },
       "DELETE /v1/ws/acme/agents/chats/5 HTTP/1.1",
       {},
       ""},
      {"SessionLogout: a POST without a body",
       [](auto& c, auto& ctx) { return c.SessionLogout(ctx); },
       "POST /v1/me/logout HTTP/1.1",
       {"Content-Length: 0"},
       ""},
      {"PmTableRowUpdate: a PATCH",
       [](auto& c, auto& ctx) {
         // The body {"attr":{"a":1}} is 16 bytes, which is the Content-Length the case expects.
         return c.PmTableRowUpdate(ctx, "acme", 1, 2, {.Attr = {{"a", 1}}});
       },
       "PATCH /v1/ws/acme/docs/1/rows/2 HTTP/1.1",
       {"Content-Length: 16", "Content-Type: application/json"},
       R"({"attr":{"a":1}})"},
      {"SessionEmailLoginWithBody with an empty content type",
       [](auto& c, auto& ctx) { return c.SessionEmailLoginWithBody(ctx, "", "raw"); },
       "POST /v1/auth/email-login HTTP/1.1",
       {"Content-Length: 3", "Content-Type:"},
       "raw"},
  };
  // Every request gets the same canned answer, a 204 with no body.
  RawServer raw("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
  Client client = testing::ClientOf(raw.URL());
  auto ctx = Context::Background();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const WireCase& tc = cases[i];
    SCOPED_TRACE(tc.name);
    auto rsp = tc.call(client, ctx);
    ASSERT_TRUE(rsp) << rsp.error().Text();
    ASSERT_TRUE(http::ReadAll(*rsp->body));
    // at(i) throws if fewer requests arrived than cases have run, rather than reading past the
    // end.
    std::string got = raw.Received().at(i);
    // The CRLF makes the request line match whole, so a path that merely begins like the expected
    // one fails.
    EXPECT_TRUE(got.starts_with(tc.request_line + "\r\n")) << got;
    std::vector<std::string> want = tc.headers;
    want.push_back("Accept-Encoding: gzip");
    want.push_back("Host: " + raw.URL().substr(7));
    // EXPECT_EQ compares the vectors element by element; sorting gives the expected lines a fixed
    // order.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(HeaderLinesOf(got), want);
    // The head ends in a blank line and the body follows it directly; with an empty body, this
    // checks that nothing comes after the head.
    EXPECT_TRUE(got.ends_with("\r\n\r\n" + tc.body)) << got;
  }
}

}  // namespace
}  // namespace tavro::api
