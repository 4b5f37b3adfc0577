// Waiting for an event that a test can only ask about (a request arrived, a
// file appeared), not be told of: asked again every few milliseconds until
// it holds, with the patience of the tests' pipes only as a safety net.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "tests/support/line_pipe.h"

namespace tavro::testing {

// Waits until `done` holds, a bounded time; false when it never did.
inline bool Eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + LinePipe::kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace tavro::testing
