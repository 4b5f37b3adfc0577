// Completion of the workspace's names for the shell.
#pragma once

#include <string>
#include <string_view>

#include "cli/cli.h"
#include "cmd/tavro/env.h"

namespace tavro::cmd {

// `text` as a shell reads it back as one word: unchanged without blanks,
// tabs and quotes, else in single quotes with each single quote written as
// '\''.
std::string ShellQuote(std::string_view text);

// The completion handler of the commands that complete names of the
// workspace (new, ls, mv, assign, project use): the candidates the
// invocation asks for, one per line, or the parser's own when it asks for
// none of the workspace's names.
void CompleteNames(const Env& env, const Context& ctx, cli::Invocation& inv);
cli::Completer NameCompleter(const Env& env);

}  // namespace tavro::cmd
