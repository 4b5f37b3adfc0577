// Commands whose actions are still to come. Their names, flags and help are
// final, so that the tree, help and completion are whole; running one says
// that it is not built yet. Each builder moves to its own module with its
// action.
#include <string>

#include "cmd/tavro/env.h"
#include "cmd/tavro/flags.h"
#include "i18n/i18n.h"

namespace tavro::cmd {

namespace {

cli::Action NotBuiltYet(std::string command) {
  return [command = std::move(command)](const Context&, cli::Invocation&) -> Status {
    return Fail("tavro " + command + " is not built yet");
  };
}

}  // namespace

cli::Command Env::AgentCmd() const {
  cli::Flag token = TextFlag("token", {}, "flag.agentToken");
  token.env_var = "TAVRO_AGENT_TOKEN";
  cli::Flag dir = TextFlag("dir", {}, "flag.agentDir");
  dir.default_value = ".";
  cli::Flag interval{.kind = cli::FlagKind::kDuration,
                     .name = "interval",
                     .usage = i18n::T("flag.agentInterval"),
                     .default_value = "10s"};
  cli::Command run{
      .name = "run",
      .usage = i18n::T("agent.run.usage"),
      .flags = {std::move(token), std::move(dir), std::move(interval),
                BoolFlag("once", {}, "flag.agentOnce"), ListFlag("arg", {}, "flag.agentArg")},
      .action = NotBuiltYet("agent run"),
  };
  return cli::Command{.name = "agent", .usage = i18n::T("agent.usage"), .commands = {run}};
}

}  // namespace tavro::cmd
