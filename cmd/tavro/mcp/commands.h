// `mcp`: the MCP server on standard input and output.
#pragma once

#include <vector>

#include "cli/cli.h"
#include "cmd/tavro/env.h"

namespace tavro::cmd {

std::vector<cli::Command> McpCommands(const Env& env);

}  // namespace tavro::cmd
