/*
 * Checks two base pieces. Errors keep the identity of the error they wrap, join texts with ": "
 * and let a typed detail be found beneath any number of wraps. Contexts end by cancel or deadline.
 * The end passes from parent to child and runs each OnCancel callback once, but only while its
 * registration object lives. Cancels racing on several threads leave the parent untouched.
 */
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/error.h"

namespace tavro {
namespace {

TEST(Error, WrappingKeepsIdentityAndText) {
  const Error sentinel("not signed in");
  Error after = WrapAfter(sentinel, "run tavro login");
  // Wrap puts its text before the wrapped error's text and WrapAfter after it, so nesting the two
  // gives "connect: not signed in: run tavro login".
  Error before = Wrap("connect", after);
  EXPECT_EQ(after.Text(), "not signed in: run tavro login");
  EXPECT_EQ(before.Text(), "connect: not signed in: run tavro login");
  EXPECT_TRUE(before.Is(sentinel));
  EXPECT_TRUE(after.Is(sentinel));
  // Same words, another value: identity, not text, decides.
  EXPECT_FALSE(Error("not signed in").Is(sentinel));
  // Is looks from an error down through what it wraps; the sentinel wraps nothing, so it never
  // matches the error built around it.
  EXPECT_FALSE(sentinel.Is(before));
}

struct StatusDetail : ErrorDetail {
  int status = 0;
};

TEST(Error, DetailIsFoundThroughWrapping) {
  auto detail = std::make_shared<StatusDetail>();
  detail->status = 404;
  Error e("404 Not Found", detail);
  Error wrapped = Wrap("get item", e);
  // As<T> finds the detail beneath the Wrap, keeping the same object with its status of 404.
  ASSERT_NE(wrapped.As<StatusDetail>(), nullptr);
  EXPECT_EQ(wrapped.As<StatusDetail>()->status, 404);
  // An error made without a detail gives nullptr from As.
  EXPECT_EQ(Error("plain").As<StatusDetail>(), nullptr);
}

TEST(Context, BackgroundNeverEnds) {
  Context bg = Context::Background();
  EXPECT_FALSE(bg.Done());
  EXPECT_FALSE(bg.Deadline().has_value());
  EXPECT_FALSE(bg.WaitFor(std::chrono::milliseconds(1)));
}

TEST(Context, CancelReachesChildrenAndCallbacks) {
  auto parent = WithCancel(Context::Background());
  // The child's own deadline is an hour away, so only the parent's cancel can end it within the
  // ten-second wait.
  auto child = WithTimeout(parent.ctx, std::chrono::hours(1));
  int called = 0;
  // reg must live to the end of the test, or the callback is dropped, as
  // DroppedRegistrationIsNotCalled shows.
  auto reg = child.ctx.OnCancel([&] { ++called; });
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    parent.cancel();
  });
  // WaitFor returns true once the context has ended and false if the time runs out first.
  EXPECT_TRUE(child.ctx.WaitFor(std::chrono::seconds(10)));
  t.join();
  ASSERT_TRUE(child.ctx.Err().has_value());
  EXPECT_TRUE(child.ctx.Err()->Is(Canceled()));
  EXPECT_EQ(called, 1);
  parent.cancel();  // twice is harmless
  EXPECT_EQ(called, 1);
  // A callback registered after the end runs at once.
  auto late = child.ctx.OnCancel([&] { ++called; });
  EXPECT_EQ(called, 2);
}

TEST(Context, DeadlineEndsWithDeadlineExceeded) {
  auto c = WithTimeout(Context::Background(), std::chrono::milliseconds(30));
  EXPECT_FALSE(c.ctx.Done());
  auto start = Clock::now();
  EXPECT_TRUE(c.ctx.WaitFor(std::chrono::seconds(10)));
  // The bound is loose on purpose: it only shows that the 30 ms deadline, not the ten-second wait,
  // ended the wait.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(c.ctx.Err()->Is(DeadlineExceeded()));
  EXPECT_EQ(c.ctx.Err()->Text(), "context deadline exceeded");
  // The earlier deadline of a parent governs a child.
  auto child = WithTimeout(c.ctx, std::chrono::hours(1));
  // A child made under a context that has already ended is done from the start.
  EXPECT_TRUE(child.ctx.Done());
  c.cancel();
}

TEST(Context, DroppedRegistrationIsNotCalled) {
  auto c = WithCancel(Context::Background());
  int called = 0;
  { auto reg = c.ctx.OnCancel([&] { ++called; }); }
  c.cancel();
  EXPECT_EQ(called, 0);
}

// A server that stops cancels its running calls while each call, as it
// ends, cancels its own context: both drop the link to the parent.
TEST(Context, CancelFromSeveralThreadsAtOnce) {
  auto parent = WithCancel(Context::Background());
  for (int round = 0; round < 200; ++round) {
    auto child = WithCancel(parent.ctx);
    // The latch releases all four threads together, so their cancels of one child overlap as
    // closely as the scheduler allows.
    std::latch ready(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([&] {
        ready.arrive_and_wait();
        child.cancel();
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_TRUE(child.ctx.Err()->Is(Canceled()));
  }
  // Each child's cancel unlinks it from the parent but never ends the parent; 200 rounds give the
  // race many chances to show.
  EXPECT_FALSE(parent.ctx.Done());
  parent.cancel();
}

}  // namespace
}  // namespace tavro
