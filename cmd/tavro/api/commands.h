// `api`: the generic caller of the service's operations, from the service's
// own OpenAPI document.
#pragma once

#include <vector>

#include "cli/cli.h"
#include "cmd/tavro/env.h"

namespace tavro::cmd {

std::vector<cli::Command> ApiCommands(const Env& env);

}  // namespace tavro::cmd
