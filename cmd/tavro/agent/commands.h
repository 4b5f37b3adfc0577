// `agent run`: the agent runner's command.
#pragma once

#include <vector>

#include "cli/cli.h"
#include "cmd/tavro/env.h"

namespace tavro::cmd {

std::vector<cli::Command> AgentCommands(const Env& env);

}  // namespace tavro::cmd
