// The full-screen program's model on the real loop, its tasks on threads of
// their own as the program runs them: the jobs' promise (one load of a kind
// at a time, the newest asked waiting for it) holds while the loads really
// run beside the loop and beside each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/model.h"
#include "i18n/i18n.h"
#include "term/program.h"
#include "tests/support/app_records.h"
#include "tests/support/fake_app_service.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/line_pipe.h"

namespace tavro::app {
namespace {

using namespace std::chrono_literals;

// The stand-in service whose lists, once asked for, wait for the test to let
// them go; it counts the loads started.
class HeldListsService : public testing::FakeAppService {
 public:
  Result<api::ItemQueryOut> Query(const Context& ctx, std::string_view tql,
                                  std::string_view project, std::int64_t limit) override {
    Hold();
    return FakeAppService::Query(ctx, tql, project, limit);
  }
  Result<work::SharedList<api::Project>> Projects(const Context& ctx) override {
    Hold();
    return FakeAppService::Projects(ctx);
  }

  void LetGo() { let_go_.set_value(); }
  bool LetGone() const { return released_.wait_for(0s) == std::future_status::ready; }

  std::atomic<int> started = 0;

 private:
  // The patience only ends a broken run. Each wait on a copy of its own.
  void Hold() {
    ++started;
    std::shared_future<void> released = released_;
    released.wait_for(testing::LinePipe::kPatience);
  }

  std::promise<void> let_go_;
  const std::shared_future<void> released_ = let_go_.get_future().share();
};

// A refresh key held down while the first loads are still out: each kind
// runs its first load and then only the newest refresh's, not one per press.
TEST(AppLoop, HeldRefreshesRunOneLoadOfAKindAtATime) {
  i18n::Use("en");
  auto service = std::make_shared<HeldListsService>();
  service->projects = {testing::Proj(1, "ABC", "Alpha")};
  service->queries["owner:@me -category:done,canceled"].Items = {testing::QueryRow("ABC-1", 10)};
  Model model(Context::Background(), service, [](const std::string&) { return Status{}; });
  testing::FakeTerminal terminal;
  // Read in one go with the loop's first look at the input.
  terminal.Type(std::string(10, 'r'));
  // The loop settles first once every key has been handled, the first loads
  // held; once they are let go, it quits when two loads of each kind have
  // started and none runs any more.
  auto answered = [&] {
    return service->started >= 4 && !model.jobs.Running(Job::kMine) &&
           !model.jobs.Running(Job::kProjects);
  };
  term::RunOptions options{.on_settled =
                               [&] {
                                 if (!service->LetGone())
                                   service->LetGo();
                                 else if (answered())
                                   terminal.Type("q");
                               },
                           .settle_after = 10ms};
  // Only ends a run that never gets there: its calls then tell what went wrong.
  std::promise<void> ran;
  std::thread give_up([&, done = ran.get_future()] {
    if (done.wait_for(testing::LinePipe::kPatience) == std::future_status::timeout) terminal.Type("q");
  });
  EXPECT_TRUE(term::Run(terminal, model, options));
  ran.set_value();
  give_up.join();

  std::vector<std::string> calls = service->TakeCalls();
  std::ranges::sort(calls);
  EXPECT_EQ(calls, (std::vector<std::string>{"Projects", "Projects",
                                             "Query(owner:@me -category:done,canceled||200)",
                                             "Query(owner:@me -category:done,canceled||200)"}));
}

}  // namespace
}  // namespace tavro::app
