// `tavro agent run`: this machine works as the runner of a workspace agent,
// with the agent's own key and the configured server and workspace; no
// stored sign-in is needed.
#include "cmd/tavro/agent/commands.h"

#include <memory>
#include <string>

#include "agent/interrupt.h"
#include "agent/runner.h"
#include "agent/work_folder.h"
#include "cmd/tavro/env.h"
#include "cmd/tavro/flags.h"
#include "cmd/tavro/session.h"
#include "i18n/i18n.h"

namespace tavro::cmd {

namespace {

Status RunAgent(const Env& env, const Context& ctx, cli::Invocation& inv) {
  auto session = LoadSession(inv);
  if (!session) return Fail(session.error());
  const std::string token = inv.String("token");
  if (token.empty()) return Fail(i18n::T("agent.needToken"));
  // A plain error: the runner needs no signed-in workspace, only a name.
  const config::Config& cfg = (*session)->cfg;
  if (cfg.workspace.empty()) return Fail(i18n::T("err.notSignedIn"));
  const std::string dir = inv.String("dir");
  if (auto folder = agent::CheckWorkFolder(dir); !folder)
    return Fail(i18n::T("agent.badDir", dir, folder.error().Text()));
  io::Writer& out = *env.out;
  out << i18n::T("agent.started", cfg.workspace, dir) << '\n';
  out.flush();

  agent::InterruptScope interrupts(ctx);
  auto ran = agent::Run(interrupts.ctx(), agent::RunOptions{
                                              .Server = cfg.server,
                                              .Workspace = cfg.workspace,
                                              .Token = token,
                                              .Dir = dir,
                                              .Interval = inv.Duration("interval"),
                                              .Once = inv.Bool("once"),
                                              .Args = inv.StringList("arg"),
                                              .Out = &out,
                                          });
  // The claim's failure is already on the output; the status tells it apart
  // from an empty queue.
  if (!ran && ran.error().As<agent::ClaimFailed>())
    return Fail(Error(ran.error().Text(), std::make_shared<cli::ExitStatus>(1)));
  if (!ran) return ran;
  // The run in progress has been finished as failed; the caller learns of
  // the interrupt from the status, as from a program that a signal ended.
  if (interrupts.Interrupted())
    return Fail(Error("interrupted", std::make_shared<cli::ExitStatus>(agent::kInterruptedStatus)));
  return {};
}

}  // namespace

std::vector<cli::Command> AgentCommands(const Env& env) {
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
      .action = [env](const Context& ctx, cli::Invocation& inv) {
        return RunAgent(env, ctx, inv);
      },
  };
  return cli::Commands(
      cli::Command{.name = "agent", .usage = i18n::T("agent.usage"), .commands = {run}});
}

}  // namespace tavro::cmd
