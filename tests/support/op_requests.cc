/*
 * Runs tables of operation calls through a real client against a loopback fake service that
 * answers 200 with "{}". Each case's one request is compared field by field with what arrived.
 * Json, Bare and Raw fill an OpRequest for the usual shapes of case. ExpectFailures shares one
 * service among all its cases and checks only at the end that none of them reached it.
 */
#include "tests/support/op_requests.h"

#include <gtest/gtest.h>

#include "api/curl_doer.h"
#include "tests/support/fake_service.h"

namespace tavro::testing {

api::Client ClientOf(const std::string& server) {
  auto c = api::NewClient(server, {api::WithHTTPClient(api::NewHTTPClient(std::chrono::seconds(30)))});
  EXPECT_TRUE(c) << c.error().Text();
  return std::move(*c);
}

OpRequest Json(std::string name, OpCall call, std::string method, std::string target,
               std::string body) {
  return {std::move(name), std::move(call), std::move(method), std::move(target),
          "application/json", std::move(body)};
}

OpRequest Bare(std::string name, OpCall call, std::string method, std::string target) {
  return {std::move(name), std::move(call), std::move(method), std::move(target), std::nullopt,
          std::nullopt};
}

OpRequest Raw(std::string name, OpCall call, std::string method, std::string target,
              std::string content_type, std::string body) {
  return {std::move(name), std::move(call), std::move(method), std::move(target),
          std::move(content_type), std::move(body)};
}

// server_path is appended to the service's URL, so a case's target must include it: "/api/v1/..."
// when server_path is "/api".
void ExpectRequests(const std::vector<OpRequest>& cases, std::string server_path) {
  FakeService svc;
  svc.Fallback([](const RecordedRequest&) { return Reply::Json(200, "{}"); });
  api::Client client = ClientOf(svc.URL() + server_path);
  Context ctx = Context::Background();
  for (const OpRequest& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The requests are cleared before each call, so the count of one below belongs to this case
    // alone.
    svc.ClearRequests();
    auto rsp = tc.call(client, ctx);
    ASSERT_TRUE(rsp) << rsp.error().Text();
    ASSERT_TRUE(http::ReadAll(*rsp->body));
    auto reqs = svc.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    const RecordedRequest& r = reqs[0];
    EXPECT_EQ(r.method, tc.method);
    EXPECT_EQ(r.target, tc.target);
    // Both sides are optional, so a Bare case expects no Content-Type header at all.
    EXPECT_EQ(r.Header("Content-Type"), tc.content_type);
    EXPECT_EQ(r.body, tc.body.value_or(""));
    // Content-Length is checked only for a case with a body. A Json body "{}" of 2 bytes expects
    // "2".
    if (tc.body) EXPECT_EQ(r.Header("Content-Length"), std::to_string(tc.body->size()));
  }
}

void ExpectFailures(const std::vector<OpFailure>& cases) {
  FakeService svc;
  api::Client client = ClientOf(svc.URL());
  Context ctx = Context::Background();
  for (const OpFailure& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto rsp = tc.call(client, ctx);
    ASSERT_FALSE(rsp);
    EXPECT_NE(rsp.error().Text().find(tc.error), std::string::npos) << rsp.error().Text();
  }
  // This is checked once after every case has run, so a request sent by any case fails the whole
  // table without saying which case sent it.
  EXPECT_EQ(svc.RequestCount(), 0u);
}

}  // namespace tavro::testing
