/*
 * Builds the finish report from a run's outcome, with the cost as six-decimal text and the status
 * derived from Failed.
 */
#include "agent/finish.h"

#include <fmt/format.h>

namespace tavro::agent {

std::string CostText(double cost) { return fmt::format("{:.6f}", cost); }

api::AgentFinish FinishBody(const RunOutcome& outcome) {
  return api::AgentFinish{
      .Cost = CostText(outcome.Cost),
      .Error = outcome.Error,
      .InputTokens = outcome.InputTokens,
      .OutputTokens = outcome.OutputTokens,
      .Result = outcome.Result,
      .Status = std::string(outcome.Failed ? "failed" : "done"),
  };
}

}  // namespace tavro::agent
