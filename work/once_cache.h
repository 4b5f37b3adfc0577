// A value that the session fetches from the service once and then shares.
// The lock guards the value, never the request: a caller that finds a fetch
// under way waits for its outcome without holding the lock, so a slow answer
// holds up only the callers that need that very value, and concurrent first
// uses still cause one request. A failure is not kept: the next caller asks
// again.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "base/error.h"

namespace tavro::work {

template <class T>
class OnceCache {
 public:
  // The kept value, or the outcome of `fetch` (a callable giving Result<T>),
  // which is kept when it succeeds and `keep` accepts it.
  template <class Fetch, class Keep>
  Result<T> Get(Fetch&& fetch, Keep&& keep) {
    std::unique_lock lock(mu_);
    done_.wait(lock, [&] { return !fetching_; });
    if (value_) return *value_;
    fetching_ = true;
    lock.unlock();
    // Whatever happens in `fetch`, the waiters are woken.
    struct Finish {
      OnceCache& c;
      ~Finish() {
        std::lock_guard l(c.mu_);
        c.fetching_ = false;
        c.done_.notify_all();
      }
    };
    Result<T> got;
    {
      Finish finish{*this};
      got = fetch();
      if (got && keep(*got)) {
        std::lock_guard l(mu_);
        value_ = *got;
      }
    }
    return got;
  }

  template <class Fetch>
  Result<T> Get(Fetch&& fetch) {
    return Get(std::forward<Fetch>(fetch), [](const T&) { return true; });
  }

  // Forgets the value; for a session that connects to another workspace.
  void Reset() {
    std::lock_guard lock(mu_);
    value_.reset();
  }

 private:
  std::mutex mu_;
  std::condition_variable done_;
  bool fetching_ = false;
  std::optional<T> value_;
};

}  // namespace tavro::work
