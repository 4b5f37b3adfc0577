#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "term/program.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_terminal.h"

namespace tavro::term {
namespace {

using namespace std::chrono_literals;
using testing::FakeTerminal;

struct Done {
  int id;
};

// Records what it is given; quits on "q", or once `expect` tasks reported.
class Recorder : public Model {
 public:
  Cmd init;
  int expect = -1;
  std::vector<std::string> keys;
  std::vector<ResizeMsg> sizes;
  std::vector<std::string> pastes;
  std::map<int, int> done;  // task id -> messages from it
  int failed = 0;

  Cmd Init() override { return init; }
  Cmd Update(const Msg& msg) override {
    if (const auto* k = msg.As<KeyMsg>()) {
      keys.push_back(k->name);
      if (k->name == "q") return Cmd::Quit();
    } else if (const auto* r = msg.As<ResizeMsg>()) {
      sizes.push_back(*r);
    } else if (const auto* p = msg.As<PasteMsg>()) {
      pastes.push_back(p->text);
    } else if (const auto* d = msg.As<Done>()) {
      ++done[d->id];
    } else if (msg.Is<TaskFailedMsg>()) {
      ++failed;
    }
    int count = failed;
    for (const auto& [id, n] : done) count += n;
    if (expect >= 0 && count >= expect) return Cmd::Quit();
    return {};
  }
  Block View() const override { return Text("keys: " + std::to_string(keys.size())); }
};

TEST(TermLoop, EveryTaskDeliversExactlyOneMessage) {
  FakeTerminal term;
  Recorder model;
  std::vector<Cmd> tasks;
  for (int i = 0; i < 40; ++i)
    tasks.push_back([i] {
      std::this_thread::sleep_for(std::chrono::milliseconds(i % 5));
      return Done{i};
    });
  tasks.push_back(Cmd());  // nothing: left out of the batch
  tasks.push_back([]() -> Msg { throw std::runtime_error("boom"); });
  model.init = Batch(std::move(tasks));
  model.expect = 41;
  ASSERT_TRUE(term::Run(term, model));
  EXPECT_EQ(model.done.size(), 40u);
  for (const auto& [id, n] : model.done) EXPECT_EQ(n, 1) << "task " << id;
  EXPECT_EQ(model.failed, 1);
  EXPECT_FALSE(term.raw);
  EXPECT_EQ(term.leaves, 1);
}

TEST(TermLoop, CommandsFromUpdateRunToo) {
  struct Chain : Model {
    int got = 0;
    Cmd Update(const Msg& msg) override {
      if (msg.Is<ResizeMsg>() && got == 0) return Batch({[] { return Done{1}; }, [] { return Done{2}; }});
      if (msg.Is<Done>() && ++got == 2) return [] { return Done{3}; };
      if (const auto* d = msg.As<Done>(); d && d->id == 3) return Cmd::Quit();
      return {};
    }
    Block View() const override { return {}; }
  } model;
  FakeTerminal term;
  ASSERT_TRUE(term::Run(term, model));
  EXPECT_EQ(model.got, 3);
}

TEST(TermLoop, KeysAndPastesReachUpdateInOrderAndQuitEnds) {
  FakeTerminal term;
  Recorder model;
  term.Type("ab\x1b[A\x1b[200~pasted\x1b[201~ qz");
  ASSERT_TRUE(term::Run(term, model));
  EXPECT_EQ(model.keys, (std::vector<std::string>{"a", "b", "up", "space", "q"}));
  EXPECT_EQ(model.pastes, std::vector<std::string>{"pasted"});
  ASSERT_FALSE(model.sizes.empty());
  EXPECT_EQ(model.sizes.front(), (ResizeMsg{80, 24}));
  // Input that arrives at once is handled in one round, drawn after it.
  EXPECT_NE(term.Output().find("keys: 0"), std::string::npos);
  EXPECT_EQ(term.Output().find("keys: 1"), std::string::npos);
  EXPECT_FALSE(term.raw);
}

TEST(TermLoop, LoneEscapeArrivesAfterTheTimeout) {
  FakeTerminal term;
  struct QuitOnEsc : Recorder {
    Cmd Update(const Msg& msg) override {
      Recorder::Update(msg);
      if (const auto* k = msg.As<KeyMsg>(); k && k->name == "esc") return Cmd::Quit();
      return {};
    }
  } model;
  term.Type("\x1b");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(term::Run(term, model, {.escape_timeout = 30ms}));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
  EXPECT_EQ(model.keys, std::vector<std::string>{"esc"});
}

TEST(TermLoop, SettlesOnceAfterEachChangeWhenNothingFollows) {
  FakeTerminal term;
  Recorder model;
  int settled = 0;
  // Each quiet spell after a change settles the loop once, and the next key
  // comes only then: "a" after the first frame, "q" after "a".
  RunOptions options{.on_settled = [&] { term.Type(++settled == 1 ? "a" : "q"); }, .settle_after = 10ms};
  ASSERT_TRUE(term::Run(term, model, options));
  EXPECT_EQ(settled, 2);
  EXPECT_EQ(model.keys, (std::vector<std::string>{"a", "q"}));
}

TEST(TermLoop, WindowChangesBecomeMessagesAndRepaintWhole) {
  FakeTerminal term;
  // Quits by a task after the second size, so that the frame at that size
  // is drawn first.
  struct QuitAfterSecondSize : Recorder {
    Cmd Update(const Msg& msg) override {
      Recorder::Update(msg);
      if (msg.Is<ResizeMsg>() && sizes.size() == 2) return [] { return Done{0}; };
      if (msg.Is<Done>()) return Cmd::Quit();
      return {};
    }
  } model;
  std::thread driver([&] {
    (void)testing::Eventually([&] { return !term.Output().empty(); });
    term.Resize({100, 30});
  });
  ASSERT_TRUE(term::Run(term, model));
  driver.join();
  EXPECT_EQ(model.sizes, (std::vector<ResizeMsg>{{80, 24}, {100, 30}}));
  const std::string out = term.Output();
  EXPECT_NE(out.find("\x1b[2J"), out.rfind("\x1b[2J")) << "cleared once per size";
}

TEST(TermLoop, QuitFromInitEndsAtOnce) {
  FakeTerminal term;
  Recorder model;
  model.init = Cmd::Quit();
  ASSERT_TRUE(term::Run(term, model));
  EXPECT_TRUE(model.sizes.empty());
  EXPECT_EQ(term.enters, 1);
  EXPECT_EQ(term.leaves, 1);
}

TEST(TermLoop, LostTerminalIsAnErrorAndStillRestores) {
  FakeTerminal term;
  Recorder model;
  term.Type("ab");
  term.Hangup();
  const Status s = term::Run(term, model);
  ASSERT_FALSE(s);
  EXPECT_EQ(model.keys, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(term.raw);
  EXPECT_EQ(term.leaves, 1);
}

TEST(TermLoop, FailureToEnterIsReported) {
  FakeTerminal term;
  term.fail_enter = true;
  Recorder model;
  EXPECT_FALSE(term::Run(term, model));
}

// Held only by copies of a task, it goes with the last of them: once the
// task has run and its message was posted.
struct GoneWithTheTask {
  std::promise<void> gone;
  ~GoneWithTheTask() { gone.set_value(); }
};

TEST(TermLoop, TaskStillRunningAtTheEndIsNotWaitedFor) {
  std::promise<void> release;
  auto ended = std::make_shared<std::atomic<bool>>(false);
  auto witness = std::make_shared<GoneWithTheTask>();
  std::future<void> task_gone = witness->gone.get_future();
  {
    FakeTerminal term;
    Recorder model;
    // Held until the run has returned, which it must do first; the
    // time-out only ends a run that wrongly waits for the task.
    model.init = [released = release.get_future().share(), ended, witness] {
      released.wait_for(60s);
      *ended = true;
      return Done{1};
    };
    witness.reset();
    term.Type("q");
    ASSERT_TRUE(term::Run(term, model));
    EXPECT_FALSE(*ended) << "the run waited for its task";
    EXPECT_TRUE(model.done.empty());
  }
  // Its message goes into a queue nobody reads any more.
  release.set_value();
  EXPECT_EQ(task_gone.wait_for(60s), std::future_status::ready);
}

TEST(TermCmd, BatchLeavesOutEmptyCommandsAndKeepsQuit) {
  EXPECT_TRUE(Batch({Cmd(), Cmd()}).Empty());
  const Cmd one = Batch({Cmd(), [] { return Done{1}; }});
  EXPECT_EQ(one.Tasks().size(), 1u);
  EXPECT_FALSE(one.Quits());
  const Cmd both = Batch({[] { return Done{1}; }, Cmd::Quit(), Batch({[] { return Done{2}; }})});
  EXPECT_EQ(both.Tasks().size(), 2u);
  EXPECT_TRUE(both.Quits());
  EXPECT_TRUE(Cmd(std::function<Msg()>()).Empty());
}

}  // namespace
}  // namespace tavro::term
