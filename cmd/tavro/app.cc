// The root of the command tree and the `item` group.
#include <utility>
#include <vector>

#include "cmd/tavro/env.h"
#include "cmd/tavro/flags.h"
#include "config/config.h"
#include "i18n/i18n.h"

namespace tavro::cmd {

namespace {

// Only the language is wanted here. A file that cannot be read or parsed
// is no reason to refuse --help or --version; the command that needs the
// configuration loads it again and reports the failure itself.
void FixLanguage() {
  std::string lang;
  if (auto path = config::Path()) {
    if (auto cfg = config::Load(*path)) lang = cfg->lang;
  }
  i18n::Use(lang);
}

// The command under another name; the name its builder gave stays as its
// one alias.
cli::Command Renamed(cli::Command command, std::string name) {
  command.aliases = {std::move(command.name)};
  command.name = std::move(name);
  return command;
}

// Moved into place: a braced list would copy every description.
template <class... C>
std::vector<cli::Command> Commands(C&&... commands) {
  std::vector<cli::Command> all;
  all.reserve(sizeof...(commands));
  (all.push_back(std::forward<C>(commands)), ...);
  return all;
}

}  // namespace

cli::Command Env::App() const {
  FixLanguage();
  cli::Flag server = TextFlag("server", {}, "flag.server");
  server.env_var = "TAVRO_SERVER";
  cli::Flag ws = TextFlag("ws", {}, "flag.ws");
  ws.env_var = "TAVRO_WS";
  cli::Flag json = BoolFlag("json", {}, "flag.json");
  return cli::Command{
      .name = "tavro",
      .usage = i18n::T("app.usage"),
      .flags = {std::move(server), std::move(ws), std::move(json)},
      .make_commands =
          [env = *this] {
            return Commands(
                env.LoginCmd(),   env.LogoutCmd(), env.WhoamiCmd(),  env.WsCmd(),
                env.ProjectCmd(), env.NewCmd(),    env.AddCmd(),     env.LsCmd(),
                env.ShowCmd(),    env.OpenCmd(),   env.EditCmd(),    env.MvCmd(),
                env.AssignCmd(),  env.CommentCmd(), env.LinkCmd(),   env.AgentCmd(),
                env.ApiCmd(),     env.McpCmd(),    env.BranchCmd(),  env.CheckCmd(),
                env.TemplatesCmd(), env.ItemCmd(), env.VersionCmd());
          },
      .version = std::string(Revision()),
      .shell_completion = true,
  };
}

// Each subcommand is a description of its own, built again, because a
// description belongs to one parent.
cli::Command Env::ItemCmd() const {
  return cli::Command{
      .name = "item",
      .usage = i18n::T("item.usage"),
      .make_commands =
          [env = *this] {
            return Commands(
                Renamed(env.NewCmd(), "create"), Renamed(env.LsCmd(), "list"), env.ShowCmd(),
                env.EditCmd(), Renamed(env.MvCmd(), "move"), env.AssignCmd(), env.CommentCmd(),
                env.OpenCmd(), env.BranchCmd(), env.CheckCmd(), env.TemplatesCmd());
          },
  };
}

}  // namespace tavro::cmd
