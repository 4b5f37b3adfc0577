#include "tests/support/op_cases.h"

#include <gtest/gtest.h>

#include <chrono>

#include "api/curl_doer.h"
#include "tests/support/fake_service.h"

namespace tavro::testing {

OpCase Sends(std::string name, SendFn send, std::string method, std::string target) {
  return {std::move(name), std::move(send), std::move(method), std::move(target), {}, {}};
}

OpCase SendsJSON(std::string name, SendFn send, std::string method, std::string target,
                 std::string body) {
  return {std::move(name), std::move(send), std::move(method), std::move(target),
          std::move(body), "application/json"};
}

OpCase Refuses(std::string name, SendFn send, std::string error) {
  return {std::move(name), std::move(send), "", std::move(error), {}, {}};
}

namespace {

void Check(const OpCase& c, const RecordedRequest& r) {
  EXPECT_EQ(r.method, c.method);
  EXPECT_EQ(r.target, c.target);
  EXPECT_EQ(r.Header("Content-Type"), c.content_type);
  EXPECT_EQ(r.body, c.body.value_or(""));
  // A body-less POST, PUT or PATCH still says that it has no body.
  bool may_carry = c.method == "POST" || c.method == "PUT" || c.method == "PATCH";
  std::optional<std::string> length;
  if (c.body)
    length = std::to_string(c.body->size());
  else if (may_carry)
    length = "0";
  EXPECT_EQ(r.Header("Content-Length"), length);
}

}  // namespace

void RunOpCases(const std::vector<OpCase>& cases) {
  FakeService svc;
  svc.Fallback([](const RecordedRequest&) { return Reply::Json(200, "{}"); });
  auto client =
      api::NewClient(svc.URL(), {api::WithHTTPClient(api::NewHTTPClient(std::chrono::seconds(30)))});
  ASSERT_TRUE(client) << client.error().Text();
  const Context ctx = Context::Background();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    svc.ClearRequests();
    auto rsp = c.send(*client, ctx);
    if (c.method.empty()) {
      ASSERT_FALSE(rsp) << "sent, status " << rsp->status;
      EXPECT_NE(rsp.error().Text().find(c.target), std::string::npos) << rsp.error().Text();
      EXPECT_EQ(svc.RequestCount(), 0u);
      continue;
    }
    ASSERT_TRUE(rsp) << rsp.error().Text();
    EXPECT_EQ(rsp->status, 200);
    // The sender hands the body over unread; the caller closes it.
    EXPECT_EQ(http::ReadAll(*rsp->body).value_or("?"), "{}");
    auto reqs = svc.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    Check(c, reqs[0]);
  }
}

}  // namespace tavro::testing
