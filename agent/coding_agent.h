// One claimed run carried out on this machine: the coding agent that the
// agent's runner kind names is started in the working folder with the
// run's prompt on its standard input, its output is read as it goes and
// turned into steps and the outcome, and the steps are sent in batches.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/outcome.h"
#include "agent/run_options.h"
#include "api/gen/client.h"
#include "api/gen/records.h"
#include "base/context.h"

namespace tavro::agent {

// Characters of standard error that a failure's text keeps.
inline constexpr std::size_t kErrorLimit = 2000;

// The program and arguments for a runner kind: claude and codex take the
// extra arguments, a "command" agent is its command text run by sh (which
// is what such an agent is). Nothing for a kind that runs on the server.
std::optional<std::vector<std::string>> AgentCommand(std::string_view runner,
                                                     std::string_view command,
                                                     const std::vector<std::string>& args);

// Carries out the claimed run and returns its outcome; every step has been sent
// when it returns. The child is always waited for. When `ctx` ends while
// the child runs, the child is killed and the run fails as "interrupted";
// when it has ended before, no child is started and the run fails so too.
RunOutcome Do(const Context& ctx, const api::ClientWithResponses& client,
              const api::AgentWork& claimed, const RunOptions& opts);

}  // namespace tavro::agent
