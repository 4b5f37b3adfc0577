// The report of a run's end, made from its outcome.
#pragma once

#include <string>

#include "agent/outcome.h"
#include "api/gen/records.h"

namespace tavro::agent {

// The cost in fixed-point notation with exactly six decimals, rounded:
// 0.1234567 is "0.123457", no cost "0.000000".
std::string CostText(double cost);

// All six members, always: an empty error for a run that succeeded, and
// the status "failed" or "done".
api::AgentFinish FinishBody(const RunOutcome& outcome);

}  // namespace tavro::agent
