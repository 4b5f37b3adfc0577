/*
 * Runs a model against a terminal: messages queue in a deque, each goes through model.Update, each
 * command's tasks start on detached threads, and once the deque is empty the view is rendered and
 * written. The loop then waits on the terminal, with a timeout set by a pending escape sequence or
 * an unsettled model, and turns what comes back into messages: keys and pastes, a ResizeMsg when
 * the size changes, task results from the queue. A guard leaves the terminal on every return after
 * Enter.
 */
#include "term/program.h"

#include <deque>
#include <exception>
#include <optional>
#include <thread>

#include "term/keys.h"
#include "term/queue.h"
#include "term/renderer.h"

namespace tavro::term {

namespace {

using Clock = std::chrono::steady_clock;

Msg RunTask(const Task& task) {
  try {
    // Exceptions become a TaskFailedMsg, so each task posts exactly one message.
    return task();
  } catch (const std::exception& e) {
    return TaskFailedMsg{Error(std::string("background task failed: ") + e.what())};
  } catch (...) {
    return TaskFailedMsg{Error("background task failed")};
  }
}

void Start(const std::shared_ptr<MessageQueue>& queue, const Cmd& cmd) {
  // Each thread holds its own copy of the queue's shared pointer, keeping the queue alive after
  // Run returns.
  for (const Task& task : cmd.Tasks()) std::thread([queue, task] { queue->Post(RunTask(task)); }).detach();
}

class LeaveOnExit {
 public:
  explicit LeaveOnExit(Terminal& t) : t_(t) {}
  ~LeaveOnExit() { t_.Leave(); }
  LeaveOnExit(const LeaveOnExit&) = delete;
  LeaveOnExit& operator=(const LeaveOnExit&) = delete;

 private:
  Terminal& t_;
};

}  // namespace

Status Run(Terminal& terminal, Model& model, const RunOptions& options) {
  auto queue = MessageQueue::Create();
  if (!queue) return std::unexpected(queue.error());
  TerminalOptions terminal_options = options.terminal;
  if (options.below_cursor) terminal_options.alt_screen = false;
  if (Status s = terminal.Enter(terminal_options); !s) return s;
  // Its destructor calls Leave on every later return, including errors.
  LeaveOnExit leave(terminal);

  Renderer renderer(options.below_cursor);
  KeyDecoder decoder;
  Size size = terminal.GetSize();
  // Below the cursor the last frame stays in view: it shows how the model
  // ended, and what is written next comes after it.
  auto finish = [&]() -> Status {
    if (!options.below_cursor) return {};
    std::string last = renderer.Render(model.View(), size);
    last += renderer.Close();
    return terminal.Write(last);
  };
  std::deque<Msg> pending;
  pending.emplace_back(ResizeMsg{size.width, size.height});
  // Init runs before the first ResizeMsg reaches Update.
  const Cmd init = model.Init();
  Start(*queue, init);
  // Quitting from Init returns before any Update or frame, with nothing written.
  if (init.Quits()) return {};
  // Set while the decoder holds the start of an escape sequence.
  bool awaiting_rest = false;
  Clock::time_point escape_deadline;
  // Set once the model has changed since on_settled was last called.
  bool unsettled = false;

  while (true) {
    while (!pending.empty()) {
      const Msg msg = std::move(pending.front());
      pending.pop_front();
      const Cmd cmd = model.Update(msg);
      Start(*queue, cmd);
      if (cmd.Quits()) return finish();
      // Stays false when no on_settled is given, so waits then block without a timeout.
      unsettled = static_cast<bool>(options.on_settled);
    }
    const std::string frame = renderer.Render(model.View(), size);
    // An empty frame is not written.
    if (!frame.empty())
      if (Status s = terminal.Write(frame); !s) return s;

    std::optional<std::chrono::milliseconds> timeout;
    // While an escape waits, the wait ends at its deadline, clamped at 0.
    if (awaiting_rest)
      timeout = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(escape_deadline - Clock::now()),
                         std::chrono::milliseconds(0));
    else if (unsettled)
      timeout = options.settle_after;
    auto events = terminal.Wait((*queue)->WakeFd(), timeout);
    if (!events) return std::unexpected(events.error());
    // Only a wait that returned nothing counts as settled; any event keeps the model unsettled.
    if (unsettled && !awaiting_rest && events->input.empty() && !events->woken && !events->resized &&
        !events->repaint && !events->input_closed) {
      unsettled = false;
      options.on_settled();
    }
    if (events->input_closed) return Fail("the terminal went away");
    if (!events->input.empty()) {
      for (InputEvent& e : decoder.Feed(events->input))
        std::visit([&](auto& v) { pending.emplace_back(std::move(v)); }, e);
      awaiting_rest = decoder.Pending();
      // The deadline restarts with every chunk of input, counting from the latest bytes.
      escape_deadline = Clock::now() + options.escape_timeout;
    } else if (awaiting_rest && Clock::now() >= escape_deadline) {
      for (InputEvent& e : decoder.Expire()) std::visit([&](auto& v) { pending.emplace_back(std::move(v)); }, e);
      awaiting_rest = false;
    }
    if (events->resized) {
      const Size now = terminal.GetSize();
      // A window change that leaves the size as it was sends no message.
      if (now != size) {
        size = now;
        pending.emplace_back(ResizeMsg{size.width, size.height});
      }
    }
    if (events->repaint) renderer.Invalidate();
    if (events->woken)
      for (Msg& m : (*queue)->TakeAll()) pending.push_back(std::move(m));
  }
}

Status Run(Model& model, const RunOptions& options) {
  // The program's own terminal, which Run leaves before it is destroyed.
  auto terminal = OpenTerminal();
  if (!terminal) return std::unexpected(terminal.error());
  return Run(**terminal, model, options);
}

}  // namespace tavro::term
