// Bounding a blocking call that cannot be interrupted from outside with
// certainty, such as a D-Bus round trip to a service that waits for the user
// to unlock it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "base/error.h"

namespace tavro::creds {

// Runs `call` on a worker thread and waits at most `limit` for its result.
// When time runs out, `give_up` is called on this thread (to ask the call to
// stop) and the worker is left to end on its own: `call` and what it
// captured live until it does, so it must not refer to the caller's locals.
template <class T>
Result<T> RunWithin(std::chrono::milliseconds limit, std::function<Result<T>()> call,
                    std::function<void()> give_up, std::string what) {
  struct Shared {
    std::mutex mu;
    std::condition_variable done;
    std::optional<Result<T>> result;
  };
  auto shared = std::make_shared<Shared>();
  std::thread worker;
  try {
    worker = std::thread([shared, call = std::move(call)] {
      Result<T> r = call();
      std::lock_guard hold(shared->mu);
      shared->result.emplace(std::move(r));
      shared->done.notify_one();
    });
  } catch (const std::system_error& e) {
    return Fail(what + ": cannot start a thread: " + e.what());
  }

  std::unique_lock hold(shared->mu);
  if (shared->done.wait_for(hold, limit, [&] { return shared->result.has_value(); })) {
    hold.unlock();
    worker.join();
    return std::move(*shared->result);
  }
  hold.unlock();
  worker.detach();
  if (give_up) give_up();
  return Fail(what + ": no answer within " + std::to_string(limit.count()) + " ms");
}

}  // namespace tavro::creds
