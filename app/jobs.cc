/*
 * Hands out at most one command per job kind and parks the rest until Done releases them.
 */
#include "app/jobs.h"

#include <utility>

namespace tavro::app {

term::Cmd Jobs::Start(Job job, term::Cmd cmd) {
  if (cmd.Empty()) return cmd;
  const std::size_t i = Index(job);
  if (!running_[i]) {
    running_[i] = true;
    return cmd;
  }
  if (!Queues(job)) waiting_[i].clear();
  waiting_[i].push_back(std::move(cmd));
  return {};
}

term::Cmd Jobs::Done(Job job) {
  const std::size_t i = Index(job);
  running_[i] = false;
  if (waiting_[i].empty()) return {};
  term::Cmd next = std::move(waiting_[i].front());
  waiting_[i].pop_front();
  // Stays marked running while the handed-on command executes, so a Start in between waits behind
  // it.
  running_[i] = true;
  return next;
}

}  // namespace tavro::app
