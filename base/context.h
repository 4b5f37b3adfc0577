// Cancellation context: a call's cancel signal and deadline, passed down to
// everything that may block. Copies share one state; derived contexts end
// when their parent ends.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "base/error.h"

namespace tavro {

using Clock = std::chrono::steady_clock;

// The errors a context ends with; test with Error::Is.
const Error& Canceled();          // "context canceled"
const Error& DeadlineExceeded();  // "context deadline exceeded"

struct Cancelable;

class Context {
 public:
  // A context that nothing cancels and that has no deadline.
  static Context Background();

  // The reason the context ended, or nothing while it is live.
  std::optional<Error> Err() const;
  bool Done() const { return Err().has_value(); }
  // The earliest deadline of this context and its ancestors.
  std::optional<Clock::time_point> Deadline() const;

  // Blocks until the context ends or `d` passes; true when it ended.
  bool WaitFor(Clock::duration d) const;

  // Calls `fn` once when the context is cancelled (at once if it already is),
  // from the cancelling thread. Deadlines do not call it: waiters compute
  // their own time-outs from Deadline(). Dropping the handle unregisters.
  class Registration;
  [[nodiscard]] Registration OnCancel(std::function<void()> fn) const;

  struct State;

 private:
  explicit Context(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
  friend struct Cancelable;
  friend Cancelable WithCancel(const Context&);
  friend Cancelable WithDeadline(const Context&, Clock::time_point);
};

class Context::Registration {
 public:
  Registration() = default;
  Registration(std::shared_ptr<State> s, unsigned long id) : state_(std::move(s)), id_(id) {}
  Registration(Registration&& o) noexcept;
  Registration& operator=(Registration&& o) noexcept;
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
  ~Registration();

 private:
  std::shared_ptr<State> state_;
  unsigned long id_ = 0;
};

// A derived context and the function that cancels it. Cancelling more than
// once does nothing; the holder should cancel when done to release the link
// to the parent.
struct Cancelable {
  Context ctx;
  std::function<void()> cancel;
};

Cancelable WithCancel(const Context& parent);
Cancelable WithDeadline(const Context& parent, Clock::time_point deadline);
Cancelable WithTimeout(const Context& parent, Clock::duration timeout);

}  // namespace tavro
