/*
 * Gathers the item commands into the top-level list, and also into an `item` group where some of
 * them appear under longer names. Each builder is given an ItemEnv or CreateEnv derived from the
 * one Env.
 */
#include "cmd/tavro/item/commands.h"

#include <string>
#include <utility>

#include "cmd/tavro/complete.h"
#include "cmd/tavro/item/branch.h"
#include "cmd/tavro/item/change.h"
#include "cmd/tavro/item/checklist.h"
#include "cmd/tavro/item/create.h"
#include "cmd/tavro/item/items.h"
#include "cmd/tavro/item/lookup.h"
#include "i18n/i18n.h"

namespace tavro::cmd {

namespace {

// The command under another name; the name its builder gave stays as its
// one alias.
cli::Command Renamed(cli::Command command, std::string name) {
  // The old name is moved into the aliases before the new one is stored, so the old name is read
  // before it is overwritten. Any aliases the builder had set are replaced.
  command.aliases = {std::move(command.name)};
  command.name = std::move(name);
  return command;
}

// Each subcommand is a description of its own, built again, because a
// description belongs to one parent.
cli::Command ItemGroup(const Env& env) {
  return cli::Command{
      .name = "item",
      .usage = i18n::T("item.usage"),
      .make_commands =
          [env] {
            // Runs each time the group's subcommands are made, so every call yields fresh
            // descriptions.
            const ItemEnv item = ItemEnvOf(env);
            const CreateEnv create = CreateEnvOf(env);
            return cli::Commands(
                Renamed(NewCommand(create, NameCompleter(env)), "create"),
                Renamed(LsCommand(item, NameCompleter(env)), "list"), ShowCommand(item),
                EditCommand(env), Renamed(MvCommand(env), "move"), AssignCommand(env),
                CommentCommand(env), OpenCommand(item), BranchCommand(item), CheckCommand(item),
                TemplatesCommand(create));
          },
  };
}

}  // namespace

std::vector<cli::Command> ItemCommands(const Env& env) {
  const ItemEnv item = ItemEnvOf(env);
  const CreateEnv create = CreateEnvOf(env);
  // `add` and `link` are only here at the top level; the `item` group leaves them out.
  return cli::Commands(NewCommand(create, NameCompleter(env)), AddCommand(create),
                       LsCommand(item, NameCompleter(env)), ShowCommand(item), OpenCommand(item),
                       EditCommand(env), MvCommand(env), AssignCommand(env), CommentCommand(env),
                       LinkCommand(env), BranchCommand(item), CheckCommand(item),
                       TemplatesCommand(create), ItemGroup(env));
}

}  // namespace tavro::cmd
