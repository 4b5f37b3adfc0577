// Completion of the workspace's names for the shell.
#pragma once

#include "cli/cli.h"
#include "cmd/tavro/env.h"

namespace tavro::cmd {

// The completion handler of the commands that complete names of the
// workspace (new, ls, mv, assign, project use): the candidates the
// invocation asks for, each as cli::WriteCandidate writes it, or the
// parser's own when it asks for none of the workspace's names. After the
// one argument of `project use` it says that the command has all its words
// (cli::WriteNothingMore).
void CompleteNames(const Env& env, const Context& ctx, cli::Invocation& inv);
cli::Completer NameCompleter(const Env& env);

}  // namespace tavro::cmd
