// The commands of the local state: signing in and out, who is signed in
// where, the current workspace and project, and the versions.
#pragma once

#include <vector>

#include "cli/cli.h"
#include "cmd/tavro/env.h"

namespace tavro::cmd {

// login, logout and whoami.
std::vector<cli::Command> SignInCommands(const Env& env);
// ws and project.
std::vector<cli::Command> WorkspaceCommands(const Env& env);
// version.
cli::Command VersionCommand(const Env& env);

// All of the above.
std::vector<cli::Command> AccountCommands(const Env& env);

}  // namespace tavro::cmd
