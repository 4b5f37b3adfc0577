// One running task per kind of work. Every task of the loop gets a thread of
// its own, so a held key that starts loads (the refresh key repeating, the
// cursor opening project after project) must not start a thread per press:
// a load asked for while one of its kind runs waits in a slot of one, the
// newest replacing an older one, and starts when the running one's message
// arrives. Changes (saves, comments, creations) wait in line instead, since
// each must be sent.
#pragma once

#include <array>
#include <deque>

#include "app/messages.h"
#include "term/cmd.h"

namespace tavro::app {

class Jobs {
 public:
  // `cmd` itself when nothing of `job`'s kind runs; else nothing, and `cmd`
  // waits: in place of an older waiting load, or behind the waiting changes.
  term::Cmd Start(Job job, term::Cmd cmd);
  // The message of `job`'s running task has arrived: the waiting command, if any.
  term::Cmd Done(Job job);

  bool Running(Job job) const { return running_[Index(job)]; }
  std::size_t Waiting(Job job) const { return waiting_[Index(job)].size(); }

 private:
  static std::size_t Index(Job job) { return static_cast<std::size_t>(job); }
  static bool Queues(Job job) {
    return job == Job::kSave || job == Job::kComment || job == Job::kCreate;
  }

  std::array<bool, kJobCount> running_{};
  std::array<std::deque<term::Cmd>, kJobCount> waiting_;
};

}  // namespace tavro::app
