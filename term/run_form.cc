/*
 * Runs a Form under the model-update-view loop by wrapping it in a model that passes messages to
 * it, caps its width, and quits the loop when the form stops running or the context ends. Init
 * starts the form's own command alongside a background task that blocks on a child of the context
 * and posts a message tagged with the runner's address once that child ends. After the loop
 * returns, RunForm cancels the child, so the task's wait ends, and then turns the outcome into a
 * status.
 */
#include "term/run_form.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "term/program.h"

namespace tavro::term {

namespace {

constexpr int kMaxWidth = 80;

// Delivered when the context the form runs under ends.
struct ContextEndedMsg {
  const void* runner;
};

class FormRunner : public Model {
 public:
  FormRunner(Form& form, const Context& ctx, const Context& watch, bool full_height)
      : form_(form), ctx_(ctx), watch_(watch), full_height_(full_height) {}

  Cmd Init() override {
    // The task holds only copies of the watch context and the runner's address, never the model
    // itself, and repeats hour-long waits until WaitFor reports that the context has ended.
    Cmd watcher([watch = watch_, self = static_cast<const void*>(this)] {
      while (!watch.WaitFor(std::chrono::hours(1))) {
      }
      return ContextEndedMsg{self};
    });
    return Batch({form_.Init(), std::move(watcher)});
  }

  Cmd Update(const Msg& msg) override {
    if (const auto* r = msg.As<ResizeMsg>()) {
      // The width is capped, so a 120-column window gives the form 80. The height is set only on
      // the full screen; below the cursor the form takes the lines it needs.
      form_.SetWidth(std::min(r->width, kMaxWidth));
      if (full_height_) form_.SetHeight(r->height);
      return {};
    }
    if (const auto* ended = msg.As<ContextEndedMsg>()) {
      // A message from another runner's watcher is ignored.
      if (ended->runner != this) return {};
      // Only the outer context's error counts. The watch context can also end by its own
      // cancellation, which leaves ended_ empty and the loop running.
      ended_ = ctx_.Err();
      return ended_ ? Cmd::Quit() : Cmd();
    }
    Cmd cmd = form_.Update(msg);
    // Submission and abandonment both quit, after whatever the form's update asked for; RunForm
    // tells the two apart from the form's state.
    if (form_.State() != FormState::kRunning) cmd.Add(Cmd::Quit());
    return cmd;
  }

  Block View() const override { return form_.View(); }

  const std::optional<Error>& Ended() const { return ended_; }

 private:
  Form& form_;
  Context ctx_;
  Context watch_;
  const bool full_height_;
  std::optional<Error> ended_;
};

}  // namespace

const Error& ErrUserAborted() {
  static const Error e("user aborted");
  return e;
}

Status RunForm(Form& form, const Context& ctx, Placement placement) {
  // A context that has already ended fails before any terminal is opened.
  if (auto err = ctx.Err()) return Fail(*err);
  auto terminal = OpenTerminal();
  if (!terminal) return std::unexpected(terminal.error());
  return RunForm(**terminal, form, ctx, placement);
}

Status RunForm(Terminal& terminal, Form& form, const Context& ctx, Placement placement) {
  if (auto err = ctx.Err()) return Fail(*err);
  // The watcher of the context waits on a child of it, cancelled on the way
  // out, so that its thread ends with the run.
  Cancelable watch = WithCancel(ctx);
  const bool below = placement == Placement::kBelowCursor;
  FormRunner runner(form, ctx, watch.ctx, !below);
  Status s = Run(terminal, runner, RunOptions{.below_cursor = below});
  watch.cancel();
  // A loop failure comes first, then the context's error, then abandonment.
  if (!s) return s;
  if (runner.Ended()) return Fail(*runner.Ended());
  if (form.State() == FormState::kAborted) return Fail(ErrUserAborted());
  return {};
}

}  // namespace tavro::term
