#include "tests/support/op_cases.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/fake_doer.h"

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

}  // namespace tavro::testing
