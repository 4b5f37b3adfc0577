#include "cmd/tavro/app.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "cmd/tavro/account/commands.h"
#include "cmd/tavro/agent/commands.h"
#include "cmd/tavro/api/commands.h"
#include "cmd/tavro/flags.h"
#include "cmd/tavro/item/commands.h"
#include "cmd/tavro/mcp/commands.h"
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

// The order the commands are listed in by --help; each family builds its
// own, in any order.
constexpr std::string_view kHelpOrder[] = {
    "login", "logout", "whoami", "ws",   "project", "new",   "add",       "ls",
    "show",  "open",   "edit",   "mv",   "assign",  "comment", "link",    "agent",
    "api",   "mcp",    "branch", "check", "templates", "item", "version",
};

std::size_t HelpRank(const cli::Command& command) {
  return std::ranges::find(kHelpOrder, command.name) - std::begin(kHelpOrder);
}

template <class... Family>
std::vector<cli::Command> Gathered(Family&&... families) {
  std::vector<cli::Command> all;
  all.reserve((families.size() + ...));
  (std::ranges::move(families, std::back_inserter(all)), ...);
  std::ranges::stable_sort(all, {}, HelpRank);
  return all;
}

}  // namespace

cli::Command App(const Env& env) {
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
          [env] {
            return Gathered(AccountCommands(env), ItemCommands(env), ApiCommands(env),
                            AgentCommands(env), McpCommands(env));
          },
      .version = std::string(Revision()),
      .shell_completion = true,
  };
}

}  // namespace tavro::cmd
