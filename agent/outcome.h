// The outcome of one run as the coding agent left it; the finish report is
// made from it field by field.
#pragma once

#include <cstdint>
#include <string>

namespace tavro::agent {

struct RunOutcome {
  std::string Result;
  std::int64_t InputTokens = 0;
  std::int64_t OutputTokens = 0;
  // As the coding agent reports it, in US dollars.
  double Cost = 0;
  bool Failed = false;
  // Why the run failed.
  std::string Error;
  // The runner failed the run, not the coding agent: it could not be
  // started or read, runs on the server, or was interrupted. Only the
  // finish report carries the coding agent's own reasons; the runner's are
  // its operator's to mend, and shown where the runner runs too.
  bool ByRunner = false;
};

}  // namespace tavro::agent
