/*
 * Implements contexts as a chain of shared states, each holding its own cancellation error,
 * optional deadline and cancel callbacks, linked to its parent. Err and Deadline walk the chain
 * upward, while cancellation travels downward: each derived state registers a callback on its
 * parent that cancels it.
 */
#include "base/context.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace tavro {

const Error& Canceled() {
  static const Error e("context canceled");
  return e;
}

const Error& DeadlineExceeded() {
  static const Error e("context deadline exceeded");
  return e;
}

struct Context::State {
  std::shared_ptr<State> parent;
  std::optional<Clock::time_point> deadline;  // own deadline only
  std::mutex mu;
  std::condition_variable cv;
  std::optional<Error> err;  // set by cancellation
  unsigned long next_id = 1;
  std::map<unsigned long, std::function<void()>> callbacks;
  Registration parent_link;  // keeps this state cancelled with its parent

  // Only the first cancellation sets err and fires; later ones return at once. Callbacks are
  // swapped out under the lock and run after it is released, since a child's Cancel or a
  // Registration's destructor takes a lock of its own.
  void Cancel(const Error& why) {
    std::map<unsigned long, std::function<void()>> fire;
    {
      std::lock_guard lock(mu);
      if (err) return;
      err = why;
      fire.swap(callbacks);
    }
    cv.notify_all();
    for (auto& [id, fn] : fire) fn();
  }
};

Context Context::Background() {
  static const std::shared_ptr<State> background = std::make_shared<State>();
  return Context(background);
}

std::optional<Error> Context::Err() const {
  // A set error anywhere up the chain is returned before a passed deadline, and nearer states are
  // checked first.
  for (State* s = state_.get(); s; s = s->parent.get()) {
    {
      std::lock_guard lock(s->mu);
      if (s->err) return s->err;
    }
    if (s->deadline && Clock::now() >= *s->deadline) return DeadlineExceeded();
  }
  return std::nullopt;
}

std::optional<Clock::time_point> Context::Deadline() const {
  std::optional<Clock::time_point> best;
  for (State* s = state_.get(); s; s = s->parent.get())
    if (s->deadline && (!best || *s->deadline < *best)) best = s->deadline;
  return best;
}

bool Context::WaitFor(Clock::duration d) const {
  auto until = Clock::now() + d;
  // The wait ends at the earlier of d and the deadline, because a deadline passing notifies
  // nobody; Done then reports it.
  if (auto dl = Deadline(); dl && *dl < until) until = *dl;
  State& s = *state_;
  {
    std::unique_lock lock(s.mu);
    // Cancellation of an ancestor reaches this state through parent_link.
    s.cv.wait_until(lock, until, [&] { return s.err.has_value(); });
  }
  return Done();
}

Context::Registration Context::OnCancel(std::function<void()> fn) const {
  State& s = *state_;
  {
    std::lock_guard lock(s.mu);
    if (!s.err) {
      unsigned long id = s.next_id++;
      s.callbacks.emplace(id, std::move(fn));
      return Registration(state_, id);
    }
  }
  // Already cancelled: fn runs here, outside the lock, and the empty handle with id 0 unregisters
  // nothing.
  fn();
  return Registration();
}

Context::Registration::Registration(Registration&& o) noexcept
    : state_(std::move(o.state_)), id_(o.id_) {
  // Ids start at 1, so id 0 marks a handle that owns no callback and whose destructor does
  // nothing.
  o.id_ = 0;
}

Context::Registration& Context::Registration::operator=(Registration&& o) noexcept {
  if (this != &o) {
    // The old registration moves into dropped and is unregistered as that goes out of scope.
    Registration dropped(std::move(*this));
    state_ = std::move(o.state_);
    id_ = o.id_;
    o.id_ = 0;
  }
  return *this;
}

Context::Registration::~Registration() {
  if (!state_ || id_ == 0) return;
  std::lock_guard lock(state_->mu);
  state_->callbacks.erase(id_);
}

static Cancelable Derive(const Context& parent, Context ctx,
                         const std::shared_ptr<Context::State>& s) {
  // The parent's callback holds only a weak pointer, so a parent does not keep a child's state
  // alive; a parent already cancelled cancels the child at once, inside OnCancel.
  std::weak_ptr<Context::State> weak = s;
  // A cancel may come from several threads at once (a call that ends as
  // its server stops), so the link is taken under the lock; it is dropped
  // outside it, since dropping it takes the parent's lock.
  auto cancel = [weak] {
    if (auto st = weak.lock()) {
      st->Cancel(Canceled());
      Context::Registration link;
      {
        std::lock_guard lock(st->mu);
        link = std::move(st->parent_link);
      }
    }
  };
  s->parent_link = parent.OnCancel([weak] {
    if (auto st = weak.lock()) st->Cancel(Canceled());
  });
  return Cancelable{ctx, cancel};
}

Cancelable WithCancel(const Context& parent) {
  auto s = std::make_shared<Context::State>();
  s->parent = parent.state_;
  return Derive(parent, Context(s), s);
}

Cancelable WithDeadline(const Context& parent, Clock::time_point deadline) {
  auto s = std::make_shared<Context::State>();
  s->parent = parent.state_;
  s->deadline = deadline;
  return Derive(parent, Context(s), s);
}

// The deadline is fixed from now at creation; Deadline still reports the parent's when that is
// earlier.
Cancelable WithTimeout(const Context& parent, Clock::duration timeout) {
  return WithDeadline(parent, Clock::now() + timeout);
}

}  // namespace tavro
