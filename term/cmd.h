// Commands: what Update asks the loop to do besides changing the model.
// A command holds background tasks, each run on a thread of its own and
// delivering exactly one message to the loop, and may ask the loop to quit.
#pragma once

#include <chrono>
#include <concepts>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include "term/msg.h"

namespace tavro::term {

using Task = std::function<Msg()>;

template <class T>
inline constexpr bool kIsStdFunction = false;
template <class R>
inline constexpr bool kIsStdFunction<std::function<R()>> = true;

class Cmd {
 public:
  Cmd() = default;  // nothing to do

  // One background task; any callable whose result converts to a Msg.
  template <class F>
    requires(!std::same_as<std::remove_cvref_t<F>, Cmd> && std::invocable<F&> &&
             std::convertible_to<std::invoke_result_t<F&>, Msg>)
  Cmd(F task) {  // implicit: a task is a command
    if constexpr (kIsStdFunction<F>) {
      if (!task) return;
    }
    tasks_.emplace_back([task = std::move(task)]() mutable { return Msg(task()); });
  }

  // Ends the loop once the message being handled has been applied.
  static Cmd Quit();

  bool Empty() const { return tasks_.empty() && !quit_; }
  explicit operator bool() const { return !Empty(); }
  bool Quits() const { return quit_; }
  const std::vector<Task>& Tasks() const { return tasks_; }

  Cmd& Add(Cmd other);

 private:
  std::vector<Task> tasks_;
  bool quit_ = false;
};

// All the commands at once: empty ones are left out, and the tasks of the
// others start together, each on its own thread.
Cmd Batch(std::vector<Cmd> cmds);
Cmd Batch(std::initializer_list<Cmd> cmds);

// A task that delivers `make()`'s message after `delay`; for timers.
Cmd After(std::chrono::milliseconds delay, std::function<Msg()> make);

}  // namespace tavro::term
