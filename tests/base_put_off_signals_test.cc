// Putting off the ending signals while a step must not be cut in two: the
// signal is noted, not acted on, and left for the program to end by; one
// that the program handles or ignores is left alone; the step's context
// ends a grace after the first signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "base/context.h"
#include "base/ending_signals.h"
#include "base/put_off_signals.h"
#include "tests/support/signals.h"

namespace tavro {
namespace {

using std::chrono::milliseconds;

using testing::DefaultEndingSignals;
using testing::HandlerOf;

class PutOffSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override { DefaultEndingSignals(); }
  void TearDown() override {
    DefaultEndingSignals();
    TakeSignalPutOff();
  }
};

TEST_F(PutOffSignalsTest, TheFirstSignalWaitsForTheEndOfTheStep) {
  {
    PutOffSignals put_off(Context::Background(), std::chrono::seconds(5));
    EXPECT_EQ(put_off.Taken(), 0);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_EQ(put_off.Taken(), SIGTERM);
    // Still the step's to turn back: nothing is left for the program yet.
    EXPECT_EQ(TakeSignalPutOff(), 0);
  }
  for (int sig : kEndingSignals) EXPECT_EQ(HandlerOf(sig), SIG_DFL) << sig;
  EXPECT_EQ(TakeSignalPutOff(), SIGTERM);
  EXPECT_EQ(TakeSignalPutOff(), 0);
  // A step that no signal came to leaves nothing to end by.
  { PutOffSignals quiet(Context::Background(), milliseconds(10)); }
  EXPECT_EQ(TakeSignalPutOff(), 0);
}

TEST_F(PutOffSignalsTest, ASignalThatTheProgramHandlesOrIgnoresIsItsOwn) {
  static int handled = 0;
  std::signal(SIGHUP, SIG_IGN);
  std::signal(SIGQUIT, [](int sig) { handled = sig; });
  const auto handler = HandlerOf(SIGQUIT);
  {
    PutOffSignals put_off(Context::Background(), std::chrono::seconds(5));
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(HandlerOf(SIGQUIT), handler);
    ASSERT_EQ(::raise(SIGHUP), 0);
    ASSERT_EQ(::raise(SIGQUIT), 0);
    EXPECT_EQ(put_off.Taken(), 0);
  }
  EXPECT_EQ(handled, SIGQUIT);
  EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
  EXPECT_EQ(HandlerOf(SIGQUIT), handler);
  EXPECT_EQ(TakeSignalPutOff(), 0);
}

// A signal from another thread, as a terminal's Ctrl-C comes while the
// step waits on the service: the step's calls are given the grace, and no
// more; without a signal their context lives as long as the step.
TEST_F(PutOffSignalsTest, TheStepsContextEndsAGraceAfterTheSignal) {
  PutOffSignals put_off(Context::Background(), milliseconds(100));
  EXPECT_FALSE(put_off.Ctx().WaitFor(milliseconds(200)));
  const auto sent = Clock::now();
  std::thread([] { ::kill(::getpid(), SIGINT); }).join();
  EXPECT_TRUE(put_off.Ctx().WaitFor(std::chrono::seconds(5)));
  const auto waited = Clock::now() - sent;
  EXPECT_GE(waited, milliseconds(90));
  EXPECT_LT(waited, std::chrono::seconds(3));
  ASSERT_TRUE(put_off.Ctx().Err());
  EXPECT_TRUE(put_off.Ctx().Err()->Is(Canceled()));
  EXPECT_EQ(put_off.Taken(), SIGINT);
}

// One step at a time puts the signals off; one begun inside another
// leaves them to the outer step.
TEST_F(PutOffSignalsTest, AStepInsideAnotherLeavesTheSignalsToIt) {
  PutOffSignals outer(Context::Background(), std::chrono::seconds(5));
  {
    PutOffSignals inner(Context::Background(), std::chrono::seconds(5));
    ASSERT_EQ(::raise(SIGHUP), 0);
    EXPECT_EQ(inner.Taken(), 0);
  }
  EXPECT_NE(HandlerOf(SIGHUP), SIG_DFL);
  EXPECT_EQ(outer.Taken(), SIGHUP);
}

}  // namespace
}  // namespace tavro
