// The branch name of an item, and the `branch` command that switches to it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "cli/cli.h"
#include "cmd/tavro/item/lookup.h"

namespace tavro::cmd {

// The lower-cased code, then a hyphen and at most 40 bytes of the title in
// ASCII letters, digits and single hyphens when any are left.
std::string BranchName(std::string_view code, std::string_view title);

// Starts git from the search path in the current directory, with empty
// input; its output trimmed, or "exit status N" when it fails, followed by
// the first line of git's error output (which says why) as one neutral
// line. The rest of git's error output is never shown.
Result<std::string> RunGit(const std::vector<std::string>& args);

// `branch [--print] [CODE]`.
cli::Command BranchCommand(const ItemEnv& env);

}  // namespace tavro::cmd
