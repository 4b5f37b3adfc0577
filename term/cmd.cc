/*
 * Combines commands by pooling their tasks and OR-ing their quit flags, and builds timer tasks
 * that sleep before making their message.
 */
#include "term/cmd.h"

#include <thread>

namespace tavro::term {

Cmd Cmd::Quit() {
  Cmd c;
  c.quit_ = true;
  return c;
}

Cmd& Cmd::Add(Cmd other) {
  for (Task& t : other.tasks_) tasks_.push_back(std::move(t));
  quit_ = quit_ || other.quit_;
  return *this;
}

Cmd Batch(std::vector<Cmd> cmds) {
  Cmd all;
  for (Cmd& c : cmds) all.Add(std::move(c));
  return all;
}

Cmd Batch(std::initializer_list<Cmd> cmds) { return Batch(std::vector<Cmd>(cmds)); }

Cmd After(std::chrono::milliseconds delay, std::function<Msg()> make) {
  return Cmd([delay, make = std::move(make)] {
    // The sleep happens on the task's own thread, not the loop's.
    std::this_thread::sleep_for(delay);
    return make();
  });
}

}  // namespace tavro::term
