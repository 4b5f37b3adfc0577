// What the parser adds to every tree: the --help and --version flags, the
// `help` command and the hidden `completion` command.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_io.h"
#include "cli/cli.h"

namespace tavro::cli {

struct Builtins {
  explicit Builtins(const Command& root);
  Builtins(const Builtins&) = delete;
  Builtins& operator=(const Builtins&) = delete;

  const Command& root;
  Flag help_flag;
  Flag version_flag;
  Command help_command;
  Command completion_command;

  // The command that `word` names under `parent`: one of its own first,
  // then `help` on a command with subcommands and `completion` on the root
  // when it asks for shell completion.
  const Command* Subcommand(const Command& parent, std::string_view word) const;
  // Accepted by every command after its own and its ancestors' flags.
  std::vector<const Flag*> Flags() const;
  bool IsBuiltin(const Flag& flag) const { return &flag == &help_flag || &flag == &version_flag; }
};

bool Names(const Command& command, std::string_view word);
bool Names(const Flag& flag, std::string_view word);
// "-p" for a one-letter name, else "--project".
std::string FlagForm(std::string_view name);

// The completion script for "bash", "zsh", "fish" or "pwsh".
void WriteCompletionScript(io::Writer& out, std::string_view shell, std::string_view program);

// The help page of the last command of `lineage` (the root first).
void WriteHelp(io::Writer& out, std::span<const Command* const> lineage,
               const Builtins& builtins);

}  // namespace tavro::cli
