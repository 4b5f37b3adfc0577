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

cli::Command Env::EditCmd() const {
  return cli::Command{
      .name = "edit",
      .usage = i18n::T("edit.usage"),
      .args_usage = "CODE",
      .flags = {TextFlag("title", {}, "flag.title"),
                TextFlag("description", {"d"}, "flag.descriptionEdit"),
                TextFlag("priority", {}, "flag.priority"), TextFlag("due", {}, "flag.dueEdit")},
      .action = NotBuiltYet("edit"),
  };
}

cli::Command Env::MvCmd() const {
  return cli::Command{.name = "mv",
                      .usage = i18n::T("mv.usage"),
                      .args_usage = i18n::T("mv.args"),
                      .action = NotBuiltYet("mv"),
                      .complete = Completer(*this)};
}

cli::Command Env::AssignCmd() const {
  return cli::Command{.name = "assign",
                      .usage = i18n::T("assign.usage"),
                      .args_usage = i18n::T("assign.args"),
                      .action = NotBuiltYet("assign"),
                      .complete = Completer(*this)};
}

cli::Command Env::CommentCmd() const {
  return cli::Command{.name = "comment",
                      .usage = i18n::T("comment.usage"),
                      .args_usage = i18n::T("comment.args"),
                      .action = NotBuiltYet("comment")};
}

cli::Command Env::LinkCmd() const {
  return cli::Command{
      .name = "link",
      .usage = i18n::T("link.usage"),
      .args_usage = i18n::T("link.args"),
      .flags = {ListFlag("tag", {"t"}, "flag.linkTag"),
                TextFlag("project", {"p"}, "flag.linkProject"),
                TextFlag("title", {}, "flag.linkTitle"),
                TextFlag("description", {"d"}, "flag.linkDescription")},
      .action = NotBuiltYet("link"),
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

cli::Command Env::CheckCmd() const {
  return cli::Command{.name = "check",
                      .usage = i18n::T("check.usage"),
                      .args_usage = i18n::T("check.args"),
                      .action = NotBuiltYet("check")};
}

}  // namespace tavro::cmd
