// What only the wire shows of the project and workspace operations: a POST
// or PUT without a body goes out with "Content-Length: 0" and no
// Content-Type, a DELETE carries its query, and a JSON body its length.
#include <gtest/gtest.h>

#include <functional>

#include "api/curl_doer.h"
#include "api/gen/client.h"
#include "api/gen/cycles.h"
#include "api/gen/project_settings.h"
#include "api/gen/saved_views.h"
#include "api/gen/states_tickets.h"
#include "api/gen/webhooks.h"
#include "tests/support/raw_server.h"

namespace tavro::api {
namespace {

using namespace std::chrono_literals;
using testing::ExpectReceived;
using testing::RawServer;

struct WireCase {
  const char* name;
  std::function<Result<http::Response>(const Client&, const Context&)> call;
  std::string request_line;
  std::vector<std::string> headers;
  std::string body;
};

const WireCase kCases[] = {
    {"BodylessPost", [](auto& c, auto& ctx) { return c.PmCycleSummary(ctx, "acme", 7, 3); },
     "POST /v1/ws/acme/projects/7/cycles/3/summary HTTP/1.1", {"Content-Length: 0"}, ""},
    {"BodylessPostWithoutQuery",
     [](auto& c, auto& ctx) { return c.PmWebhookRedeliver(ctx, "acme", 5, 77); },
     "POST /v1/ws/acme/webhooks/5/deliveries/77/redeliver HTTP/1.1", {"Content-Length: 0"}, ""},
    {"BodylessPut", [](auto& c, auto& ctx) { return c.PmViewFavorite(ctx, "acme", 11); },
     "PUT /v1/ws/acme/views/11/favorite HTTP/1.1", {"Content-Length: 0"}, ""},
    {"DeleteWithQuery",
     [](auto& c, auto& ctx) {
       PmStateDeleteParams p{.MoveTo = 3};
       return c.PmStateDelete(ctx, "acme", 7, 12, &p);
     },
     "DELETE /v1/ws/acme/projects/7/states/12?moveTo=3 HTTP/1.1", {}, ""},
    {"OneFieldBody",
     [](auto& c, auto& ctx) {
       return c.PmProjectArchive(ctx, "acme", 7, PmProjectArchiveJSONRequestBody{});
     },
     "PUT /v1/ws/acme/projects/7/archived HTTP/1.1",
     {"Content-Length: 18", "Content-Type: application/json"}, R"({"archived":false})"},
};

TEST(OpsOnTheWire, RequestsAsSent) {
  RawServer raw("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
  auto client = NewClient(raw.URL(), {WithHTTPClient(NewHTTPClient(5s))});
  ASSERT_TRUE(client) << client.error().Text();
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const WireCase& c = kCases[i];
    SCOPED_TRACE(c.name);
    auto rsp = c.call(*client, Context::Background());
    ASSERT_TRUE(rsp) << rsp.error().Text();
    ASSERT_TRUE(http::ReadAll(*rsp->body));
    std::string got = raw.Received().at(i);
    ExpectReceived(raw, got, c.request_line, c.headers, c.body);
  }
}

}  // namespace
}  // namespace tavro::api
