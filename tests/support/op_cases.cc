#include "tests/support/op_cases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "api/curl_doer.h"
#include "tests/support/fake_doer.h"
#include "tests/support/fake_service.h"

namespace tavro::testing {
namespace {

struct Recorded {
  std::shared_ptr<FakeDoer> doer = std::make_shared<FakeDoer>();
  api::Client client;

  Recorded() {
    auto c = api::NewClient(std::string(kOpsServer), {api::WithHTTPClient(doer)});
    EXPECT_TRUE(c) << c.error().Text();
    if (c) client = std::move(*c);
  }
};

}  // namespace

void ExpectRequests(std::span<const OpCase> cases) {
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Recorded r;
    auto rsp = tc.call(r.client, Context::Background());
    ASSERT_TRUE(rsp) << rsp.error().Text();
    ASSERT_EQ(r.doer->sent.size(), 1u);
    const http::Request& req = r.doer->sent[0];
    EXPECT_EQ(req.method, tc.method);
    EXPECT_EQ(req.url, std::string(kOpsServer) + tc.target);
    EXPECT_EQ(req.body, tc.body);
    if (tc.body) {
      EXPECT_EQ(req.headers.Get("Content-Type"), tc.content_type);
      EXPECT_EQ(req.headers.Fields().size(), 1u);
    } else {
      EXPECT_TRUE(req.headers.empty());
    }
  }
}

void ExpectRefused(std::span<const RefusedCase> cases) {
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Recorded r;
    auto rsp = tc.call(r.client, Context::Background());
    ASSERT_FALSE(rsp);
    EXPECT_NE(rsp.error().Text().find(tc.error), std::string::npos) << rsp.error().Text();
    EXPECT_TRUE(r.doer->sent.empty());
  }
}

std::vector<RefusedCase> BadAddressCases(const std::function<OpCall(std::string)>& call_with) {
  const std::pair<const char*, const char*> texts[] = {
      {"Empty", ""},
      {"TwoAddresses", "a@x.test, b@x.test"},
      {"NoAtSign", "ada.x.test"},
      {"NoDomain", "ada@"},
  };
  std::vector<RefusedCase> cases;
  for (const auto& [name, text] : texts)
    cases.push_back({name, call_with(text), "email: failed to pass regex validation"});
  return cases;
}

SendCase Sends(std::string name, SendFn send, std::string method, std::string target) {
  return {std::move(name), std::move(send), std::move(method), std::move(target), {}, {}};
}

SendCase SendsJSON(std::string name, SendFn send, std::string method, std::string target,
                 std::string body) {
  return {std::move(name), std::move(send), std::move(method), std::move(target),
          std::move(body), "application/json"};
}

SendCase Refuses(std::string name, SendFn send, std::string error) {
  return {std::move(name), std::move(send), "", std::move(error), {}, {}};
}

namespace {

void Check(const SendCase& c, const RecordedRequest& r) {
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

void RunOpCases(const std::vector<SendCase>& cases) {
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
