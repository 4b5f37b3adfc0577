// The commands on work items: creating, listing, showing, changing and
// opening them, their checklists and branches, and the `item` group that
// holds them all under their long names.
#pragma once

#include <vector>

#include "cli/cli.h"
#include "cmd/tavro/env.h"

namespace tavro::cmd {

std::vector<cli::Command> ItemCommands(const Env& env);

}  // namespace tavro::cmd
