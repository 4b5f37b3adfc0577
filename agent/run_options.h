// What the runner is told by its command: where to claim runs, with which
// key, and where and how the coding agent works.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/text_io.h"

namespace tavro::agent {

struct RunOptions {
  // The service address as configured, ending in "/v1".
  std::string Server;
  // The workspace under which runs are claimed, reported and finished.
  std::string Workspace;
  // The agent's key: the bearer token of every call.
  std::string Token;
  // The coding agent's working folder.
  std::string Dir;
  // The wait between claims while no run waits; zero or less is 10 seconds.
  std::chrono::nanoseconds Interval{0};
  // Stop after the first claim, whether or not it gave a run.
  bool Once = false;
  // Extra arguments for claude or codex.
  std::vector<std::string> Args;
  // Every progress and error line of the runner, flushed line by line.
  io::Writer* Out = nullptr;
  // Sent with each claim; empty: the machine's host name.
  std::string Host;
  // Waits `d` or until the context ends, whichever comes first; true when
  // the context ended. Empty: Context::WaitFor. Tests count the waits here.
  std::function<bool(const Context&, Clock::duration d)> Wait;
};

}  // namespace tavro::agent
