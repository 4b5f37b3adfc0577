/*
 * Gathers the account commands in a fixed order: sign-in commands, then workspace commands, then
 * version.
 */
#include "cmd/tavro/account/commands.h"

#include <iterator>
#include <utility>

namespace tavro::cmd {

std::vector<cli::Command> AccountCommands(const Env& env) {
  std::vector<cli::Command> all = SignInCommands(env);
  std::ranges::move(WorkspaceCommands(env), std::back_inserter(all));
  all.push_back(VersionCommand(env));
  return all;
}

}  // namespace tavro::cmd
