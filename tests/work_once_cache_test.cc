// The session's caches under concurrent use: a slow first fetch of one
// cache holds up no caller of another, since no lock is held while the
// service answers.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "tests/support/eventually.h"
#include "tests/support/work_session.h"
#include "work/once_cache.h"

namespace tavro::testing {
namespace {

class OnceCacheSession : public WorkSessionTest {};

TEST_F(OnceCacheSession, ASlowProjectsFetchHoldsUpNeitherMembersNorTheWebAddress) {
  auto s = Connected();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  service.On("GET", "/v1/ws/acme/projects", [released](const RecordedRequest&) {
    released.wait();
    return Reply::Json(200, R"({"projects":[{"id":1,"code":"ABC"}]})");
  });
  service.On("GET", "/v1/ws/acme/members", Reply::Json(200, R"({"members":[]})"));
  service.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));

  std::thread slow([&] { EXPECT_TRUE(s->Projects(Context::Background())); });
  (void)Eventually([&] { return !Sent("GET", "/v1/ws/acme/projects").empty(); });
  ASSERT_EQ(Sent("GET", "/v1/ws/acme/projects").size(), 1u);
  // Were the lock held across the projects request, these would never return.
  EXPECT_TRUE(s->Members(Context::Background()));
  EXPECT_TRUE(s->AppURL(Context::Background()));
  release.set_value();
  slow.join();
  EXPECT_TRUE(s->Projects(Context::Background()));
  EXPECT_EQ(Sent("GET", "/v1/ws/acme/projects").size(), 1u) << "kept once fetched";
}

TEST(OnceCache, AFailureIsNotKeptAndAThrowingFetchFreesTheWaiters) {
  work::OnceCache<int> cache;
  int calls = 0;
  EXPECT_FALSE(cache.Get([&]() -> Result<int> {
    ++calls;
    return Fail("down");
  }));
  EXPECT_THROW(cache.Get([&]() -> Result<int> {
    ++calls;
    throw std::runtime_error("x");
  }),
               std::runtime_error);
  EXPECT_EQ(*cache.Get([&]() -> Result<int> {
    ++calls;
    return 7;
  }),
            7);
  EXPECT_EQ(*cache.Get([&]() -> Result<int> {
    ++calls;
    return 8;
  }),
            7);
  EXPECT_EQ(calls, 3);
  cache.Reset();
  EXPECT_EQ(*cache.Get([&]() -> Result<int> { return 9; }), 9);
}

}  // namespace
}  // namespace tavro::testing
