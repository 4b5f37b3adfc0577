// The root of tavro's command tree, composed of the commands that each
// family builds (account/, item/, api/, agent, mcp).
#pragma once

#include <string_view>

#include "cli/cli.h"
#include "cmd/tavro/env.h"

namespace tavro::cmd {

// The root command. Fixes the interface language first, from the saved
// configuration when it can be read, so that every text of the tree is in
// that language.
cli::Command App(const Env& env);

// The short source revision the program was built from.
std::string_view Revision();

}  // namespace tavro::cmd
