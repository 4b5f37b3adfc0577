/*
 * Builds what every command tree gets: the --help and --version flags, the `help` command and,
 * when the root asks for shell completion, a hidden `completion` command with one child per shell.
 * Subcommand looks a word up among a command's own children before these built-ins.
 */
#include "cli/cli_builtin.h"

#include <algorithm>

namespace tavro::cli {

namespace {

constexpr std::string_view kShells[] = {"bash", "zsh", "fish", "pwsh"};

Command MakeCompletionCommand() {
  Command group{
      .name = "completion",
      .usage = "write the shell completion script (bash, zsh, fish, pwsh)",
      .hidden = true,
  };
  // Each child holds its shell name as a view into kShells and writes the script under the root's
  // name.
  for (std::string_view shell : kShells) {
    group.commands.push_back(Command{
        .name = std::string(shell),
        .usage = "the " + std::string(shell) + " completion script",
        .action = [shell](const Context&, Invocation& inv) -> Status {
          WriteCompletionScript(inv.Out(), shell, inv.root().name);
          return {};
        },
    });
  }
  return group;
}

}  // namespace

bool Names(const Command& command, std::string_view word) {
  return command.name == word || std::ranges::find(command.aliases, word) != command.aliases.end();
}

bool Names(const Flag& flag, std::string_view word) {
  return flag.name == word || std::ranges::find(flag.aliases, word) != flag.aliases.end();
}

std::string FlagForm(std::string_view name) {
  std::string form(name.size() == 1 ? "-" : "--");
  form += name;
  return form;
}

Builtins::Builtins(const Command& root)
    : root(root),
      help_flag{.kind = FlagKind::kBool, .name = "help", .aliases = {"h"}, .usage = "show help"},
      version_flag{.kind = FlagKind::kBool,
                   .name = "version",
                   .aliases = {"v"},
                   .usage = "print the version"},
      help_command{
          .name = "help",
          .aliases = {"h"},
          .usage = "show the commands, or the help of one command",
          .args_usage = "[command]",
      } {
  // Otherwise left default-constructed; Subcommand checks root.shell_completion before matching
  // it.
  if (root.shell_completion) completion_command = MakeCompletionCommand();
}

const std::vector<Command>& Command::Subcommands() const {
  if (!make_commands) return commands;
  // Made on the first call and kept, so pointers into the list, such as those in a lineage, stay
  // valid.
  if (!made_commands) made_commands = std::make_shared<const std::vector<Command>>(make_commands());
  return *made_commands;
}

const Command* Builtins::Subcommand(const Command& parent, std::string_view word) const {
  for (const Command& c : parent.Subcommands())
    if (Names(c, word)) return &c;
  // A command's own child named "help" or "h" is found first and hides the built-in.
  if (parent.HasSubcommands() && Names(help_command, word)) return &help_command;
  if (&parent == &root && root.shell_completion && Names(completion_command, word))
    return &completion_command;
  return nullptr;
}

std::vector<const Flag*> Builtins::Flags() const {
  // --version is accepted only when the root has a version to print.
  if (root.version.empty()) return {&help_flag};
  return {&help_flag, &version_flag};
}

}  // namespace tavro::cli
