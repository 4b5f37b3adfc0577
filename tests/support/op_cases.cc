/*
 * Runs tables of operation cases against a fake service that answers every request with 200 and
 * "{}". Each call is checked twice: once as the client built it, kept by a recording doer in front
 * of the real HTTP doer, and once as it arrived at the service. One OpsService serves a whole
 * table, and Forget runs before each case so that both records then hold only that case's request.
 * Refused cases must fail with their error text while neither record grows. ClientOf puts the real
 * HTTP doer first among the setups, so a later setup can take its place.
 */
#include "tests/support/op_cases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "http/curl_doer.h"
#include "tests/support/fake_doer.h"
#include "tests/support/fake_service.h"

namespace tavro::testing {
namespace {

constexpr std::chrono::seconds kTimeout{30};

// A fake service that answers every request with 200 and "{}", and a raw
// client of it whose requests pass through a recording doer on their way.
struct OpsService {
  FakeService svc;
  std::shared_ptr<FakeDoer> tap = std::make_shared<FakeDoer>();
  api::Client client;

  OpsService() {
    svc.Fallback([](const RecordedRequest&) { return Reply::Json(200, "{}"); });
    tap->next = http::NewHTTPClient(kTimeout);
    // The client's address ends in kOpsServerPath, so the cases write their targets after it, and
    // an arrived target must show that path before them.
    client = ClientOf(svc.URL() + std::string(kOpsServerPath), {api::WithHTTPClient(tap)});
  }

  void Forget() {
    tap->sent.clear();
    svc.ClearRequests();
  }
};

void ExpectBuilt(const OpCase& tc, const http::Request& req, const std::string& server) {
  EXPECT_EQ(req.url, server + tc.target);
  EXPECT_EQ(req.body, tc.body);
  if (tc.body) {
    EXPECT_EQ(req.headers.Get("Content-Type"), tc.content_type);
    // Exactly one header field may be on the built request: the Content-Type, even when it is
    // empty. Any header the client added of its own would raise this count.
    EXPECT_EQ(req.headers.Fields().size(), 1u);
  } else {
    EXPECT_TRUE(req.headers.empty());
  }
}

void ExpectArrived(const OpCase& tc, const RecordedRequest& r) {
  EXPECT_EQ(r.method, tc.method);
  EXPECT_EQ(r.target, std::string(kOpsServerPath) + tc.target);
  // An empty Content-Type goes out as "Content-Type:", a field that the fake
  // service's HTTP library drops: the request as built holds it, and the
  // wire tests read it.
  std::optional<std::string> type;
  if (tc.body && !tc.content_type.empty()) type = tc.content_type;
  EXPECT_EQ(r.Header("Content-Type"), type);
  EXPECT_EQ(r.body, tc.body.value_or(""));
  // A body-less POST, PUT or PATCH still says that it has no body.
  bool may_carry = tc.method == "POST" || tc.method == "PUT" || tc.method == "PATCH";
  std::optional<std::string> length;
  // A case with a 5-byte body expects "5". A GET without a body expects no Content-Length at all.
  if (tc.body)
    length = std::to_string(tc.body->size());
  else if (may_carry)
    length = "0";
  EXPECT_EQ(r.Header("Content-Length"), length);
}

}  // namespace

void ExpectRequests(std::span<const OpCase> cases) {
  OpsService s;
  const std::string server = s.svc.URL() + std::string(kOpsServerPath);
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    s.Forget();
    // The answer's body comes back unread. ReadAll must give "{}", and "?" stands in for a failed
    // read so that it can never match.
    auto rsp = tc.call(s.client, Context::Background());
    ASSERT_TRUE(rsp) << rsp.error().Text();
    EXPECT_EQ(rsp->status, 200);
    EXPECT_EQ(http::ReadAll(*rsp->body).value_or("?"), "{}");
    // There must be one request per call on each side. A retry or a second request shows as a
    // count above one.
    ASSERT_EQ(s.tap->sent.size(), 1u);
    ExpectBuilt(tc, s.tap->sent[0], server);
    auto arrived = s.svc.Requests();
    ASSERT_EQ(arrived.size(), 1u);
    ExpectArrived(tc, arrived[0]);
  }
}

void ExpectRequests(std::initializer_list<OpCase> cases) {
  ExpectRequests(std::span(cases.begin(), cases.size()));
}

void ExpectRefused(std::span<const RefusedCase> cases) {
  OpsService s;
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    s.Forget();
    auto rsp = tc.call(s.client, Context::Background());
    // A call that succeeded means its request went out, and the message then shows the status it
    // got.
    ASSERT_FALSE(rsp) << "sent, status " << rsp->status;
    EXPECT_NE(rsp.error().Text().find(tc.error), std::string::npos) << rsp.error().Text();
    // Both records must stay empty, because the refusal has to come before the doer is reached.
    EXPECT_TRUE(s.tap->sent.empty());
    EXPECT_EQ(s.svc.RequestCount(), 0u);
  }
}

void ExpectRefused(std::initializer_list<RefusedCase> cases) {
  ExpectRefused(std::span(cases.begin(), cases.size()));
}

std::vector<RefusedCase> BadAddressCases(const std::function<OpCall(std::string)>& call_with) {
  // The first of each pair names the case. Every case expects the same text as kBadEmail.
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

api::Client ClientOf(const std::string& server, std::vector<api::ClientSetup> more) {
  // The real doer goes first, so that a WithHTTPClient in `more`, such as OpsService's recording
  // doer, can stand in its place.
  more.insert(more.begin(), api::WithHTTPClient(http::NewHTTPClient(kTimeout)));
  auto c = api::NewClient(server, std::move(more));
  // On failure the test is marked failed but goes on, and its cases then call a default Client.
  if (!c) {
    ADD_FAILURE() << c.error().Text();
    return api::Client{};
  }
  return std::move(*c);
}

}  // namespace tavro::testing
