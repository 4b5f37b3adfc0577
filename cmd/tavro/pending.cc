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

cli::Completer Completer(const Env& env) {
  return [env](const Context& ctx, cli::Invocation& inv) { env.Complete(ctx, inv); };
}

}  // namespace

cli::Command Env::NewCmd() const {
  return cli::Command{
      .name = "new",
      .usage = i18n::T("new.usage"),
      .args_usage = i18n::T("new.args"),
      .flags = {TextFlag("project", {"p"}, "flag.project"),
                TextFlag("type", {"t"}, "flag.type"),
                ListFlag("label", {"l"}, "flag.label"),
                TextFlag("assignee", {"a"}, "flag.assignee"),
                TextFlag("due", {}, "flag.due"),
                TextFlag("priority", {}, "flag.priority"),
                TextFlag("description", {"d"}, "flag.description"),
                TextFlag("parent", {}, "flag.parent"),
                TextFlag("template", {}, "flag.template"),
                BoolFlag("no-input", {}, "flag.noInput"),
                BoolFlag("ai", {}, "flag.ai"),
                BoolFlag("yes", {"y"}, "flag.yes")},
      .action = NotBuiltYet("new"),
      .complete = Completer(*this),
  };
}

cli::Command Env::AddCmd() const {
  return cli::Command{
      .name = "add",
      .usage = i18n::T("add.usage"),
      .args_usage = i18n::T("new.args"),
      .flags = {TextFlag("description", {"d"}, "flag.description")},
      .action = NotBuiltYet("add"),
  };
}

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

cli::Command Env::ApiCmd() const {
  return cli::Command{
      .name = "api",
      .usage = i18n::T("api.usage"),
      .args_usage = i18n::T("api.args"),
      .flags = {TextFlag("data", {"d"}, "api.data"), BoolFlag("describe", {}, "api.describe")},
      .action = NotBuiltYet("api"),
  };
}

cli::Command Env::McpCmd() const {
  return cli::Command{
      .name = "mcp", .usage = i18n::T("mcp.usage"), .action = NotBuiltYet("mcp")};
}

cli::Command Env::TemplatesCmd() const {
  return cli::Command{.name = "templates",
                      .usage = i18n::T("templates.usage"),
                      .flags = {TextFlag("project", {"p"}, "flag.project")},
                      .action = NotBuiltYet("templates")};
}

}  // namespace tavro::cmd
