// A project's current cycle through the session and the typed call: 404
// means no cycle, whatever its body; a success must carry the cycle.
#include <gtest/gtest.h>

#include "tests/support/work_session.h"

namespace tavro::testing {
namespace {

// The fixture adds nothing of its own, so each test gets the shared session setup unchanged.
class WorkCycle : public WorkSessionTest {};

const char* kPath = "/v1/ws/acme/projects/5/cycles/current";

TEST_F(WorkCycle, AnswersAreJudged) {
  struct Case {
    const char* name;
    Reply reply;
    bool ok;
    bool found;
    std::string error;
  };
  // A 404 is a successful call whose inner optional is empty, with or without a body. A 200 that
  // is not JSON fails, and so does a success status other than 200 such as 204. The expected
  // message is compared only where `error` is non-empty.
  const Case cases[] = {
      {"a cycle",
       Reply::Json(200, R"({"done":3,"end":"2030-01-19","id":9,"items":10,"name":"Sprint 7",
         "number":7,"start":"2030-01-06","status":"active"})"),
       true, true, ""},
      {"404 with an error body", Reply::Json(404, R"({"code":"not_found","message":"no cycle"})"),
       true, false, ""},
      {"404 without a body", Reply{.status = 404}, true, false, ""},
      {"403", Reply::Json(403, R"({"code":"forbidden","message":"not yours"})"), false, false,
       "403 forbidden: not yours"},
      {"200 that is not JSON",
       Reply{.status = 200, .headers = {{"Content-Type", "text/plain"}}, .body = "{}"}, false,
       false, ""},
      {"another success status", Reply::Json(204, ""), false, false, ""},
  };
  auto s = Connected();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's reply is registered for the path just before the call, on the one session that
    // every case shares.
    service.On("GET", kPath, c.reply);
    auto got = s->CurrentCycle(Context::Background(), 5);
    // The outer result says whether the call succeeded and the inner optional says whether a cycle
    // exists. On a mismatch the error text is streamed so the failure shows its cause.
    ASSERT_EQ(got.has_value(), c.ok) << (got ? "" : got.error().Text());
    if (!got) {
      if (!c.error.empty()) {
        EXPECT_EQ(got.error().Text(), c.error);
      }
      continue;
    }
    ASSERT_EQ(got->has_value(), c.found);
    if (c.found) {
      EXPECT_EQ((*got)->Name, "Sprint 7");
      EXPECT_EQ((*got)->Number, 7);
      EXPECT_EQ((*got)->Done, 3);
      EXPECT_EQ((*got)->Items, 10);
      EXPECT_EQ((*got)->Start, (Date{2030, 1, 6}));
    }
  }
  // Only the first recorded request is checked for the bearer token taken from the signed-in
  // configuration.
  auto sent = Sent("GET", kPath);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].Header("Authorization").value_or(""), "Bearer tok");
}

}  // namespace
}  // namespace tavro::testing
