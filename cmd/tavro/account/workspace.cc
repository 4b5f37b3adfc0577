// The current workspace and project: listing them and choosing one.
#include "cmd/tavro/account/commands.h"

#include <string>

#include "api/gen/core.h"
#include "base/fold.h"
#include "base/safe_text.h"
#include "cmd/tavro/columns.h"
#include "cmd/tavro/complete.h"
#include "cmd/tavro/flags.h"
#include "cmd/tavro/output.h"
#include "cmd/tavro/session.h"
#include "i18n/i18n.h"
#include "json/json_types.h"

namespace tavro::cmd {

namespace {

using i18n::T;

// Works from the configuration file alone, without the service; the current workspace is marked "*
// " and the others get two spaces so the columns line up.
Status WsList(const Env& env, const cli::Invocation& inv) {
  auto loaded = LoadSession(inv);
  if (!loaded) return Fail(loaded.error());
  const config::Config& cfg = (*loaded)->cfg;
  if (cfg.workspaces.empty()) {
    *env.out << T("err.notSignedIn") << '\n';
    // No workspace signed in is a line on the output, not a failure.
    return {};
  }
  // The map keeps its slugs in ascending byte order.
  Columns table(*env.out);
  for (const auto& [slug, entry] : cfg.workspaces)
    table.Row({(slug == cfg.workspace ? "* " : "  ") + slug, entry.name, entry.project});
  return table.Flush();
}

// The slug is checked against the configuration loaded at start, then again inside Update, which
// sees the file as it is when saved; the name printed is the one read there.
Status WsUse(const Env& env, const cli::Invocation& inv) {
  auto loaded = LoadSession(inv);
  if (!loaded) return Fail(loaded.error());
  work::Session& s = **loaded;
  // Only the first argument counts; any further ones are ignored.
  const std::string slug = inv.Args().empty() ? std::string() : inv.Args().front();
  if (slug.empty()) return Fail(T("ws.needSlug"));
  if (!s.cfg.workspaces.contains(slug)) return Fail(T("err.notSignedInWs", slug));
  std::string name;
  auto saved = s.Update([&](config::Config& cfg) -> Status {
    // Signed out of by another command since Load: it stays so.
    auto found = cfg.workspaces.find(slug);
    if (found == cfg.workspaces.end()) return Fail(T("err.notSignedInWs", slug));
    cfg.workspace = slug;
    name = found->second.name;
    return {};
  });
  if (!saved) return saved;
  return WriteLine(*env.out, T("ws.now", name));
}

// Nothing more once the one slug is there; no slug as the value of a flag.
void CompleteSlugs(const Env& env, const cli::Invocation& inv) {
  // While a flag still waits for its value, no slug is offered.
  if (cli::FlagAwaitingValue(inv)) return;
  if (!inv.Args().empty()) {
    cli::WriteNothingMore(*env.out);
    return;
  }
  auto loaded = LoadSession(inv);
  // A configuration that cannot be loaded offers no candidates and no error.
  if (!loaded) return;
  for (const auto& [slug, entry] : (*loaded)->cfg.workspaces) cli::WriteCandidate(*env.out, slug);
}

// Fetches the projects from the service; the current one is marked when its code matches the
// workspace's stored project, ignoring case: "abc" marks "ABC".
Status ProjectList(const Env& env, const Context& ctx, const cli::Invocation& inv) {
  auto connected = ConnectedSession(inv);
  if (!connected) return Fail(connected.error());
  work::Session& s = **connected;
  auto projects = s.Projects(ctx);
  if (!projects) return Fail(projects.error());
  // JSON output lists the projects as the service gave them, with no mark.
  if (WantsJSON(inv)) return WriteJSON(*env.out, json::List<api::Project>(**projects));

  Columns table(*env.out);
  for (const api::Project& p : **projects)
    table.Row({(EqualFold(p.Code, s.ws.project) ? "* " : "  ") + p.Code, p.Name,
               i18n::EnumText("project.status", p.Status)});
  return table.Flush();
}

Status ProjectUse(const Env& env, const Context& ctx, const cli::Invocation& inv) {
  auto connected = ConnectedSession(inv);
  if (!connected) return Fail(connected.error());
  work::Session& s = **connected;
  // Without a code the current project is chosen again, when there is one.
  const std::string code = inv.Args().empty() ? std::string() : inv.Args().front();
  // Both empty is refused before any call to the service.
  if (code.empty() && s.ws.project.empty()) return Fail(T("project.needCode"));
  auto project = s.Project(ctx, code);
  if (!project) return Fail(project.error());
  auto saved = s.Update([&](config::Config& cfg) -> Status {
    // A workspace signed out of since Load stays signed out.
    auto entry = cfg.workspaces.find(s.slug);
    if (entry == cfg.workspaces.end()) return Fail(T("err.notSignedInWs", s.slug));
    // Stores the code the service returned, which is also the one printed below.
    entry->second.project = project->Code;
    return {};
  });
  if (!saved) return saved;
  return WriteLine(*env.out, T("project.now", project->Code, project->Name));
}

// The server's version is asked without a token; whatever goes wrong there
// is reported as a line, not as a failure.

cli::Command WsCommand(const Env& env) {
  // The listing and the choice need no context: both work on the local configuration only.
  cli::Command ls{
      .name = "ls",
      .aliases = {"list"},
      .usage = T("ws.ls"),
      .action = [env](const Context&, cli::Invocation& inv) { return WsList(env, inv); },
  };
  cli::Command use{
      .name = "use",
      .usage = T("ws.use"),
      .args_usage = "SLUG",
      .action = [env](const Context&, cli::Invocation& inv) { return WsUse(env, inv); },
      .complete = [env](const Context&, cli::Invocation& inv) { CompleteSlugs(env, inv); },
  };
  // "ws" itself has no action, only its two subcommands.
  return cli::Command{.name = "ws", .usage = T("ws.usage"), .commands = {ls, use}};
}

cli::Command ProjectCommand(const Env& env) {
  cli::Command ls{
      .name = "ls",
      .aliases = {"list"},
      .usage = T("project.ls"),
      .action = [env](const Context& ctx, cli::Invocation& inv) {
        return ProjectList(env, ctx, inv);
      },
  };
  cli::Command use{
      .name = "use",
      .usage = T("project.use"),
      .args_usage = "CODE",
      .action = [env](const Context& ctx, cli::Invocation& inv) {
        return ProjectUse(env, ctx, inv);
      },
      .complete = [env](const Context& ctx, cli::Invocation& inv) {
        CompleteNames(env, ctx, inv);
      },
  };
  // "project" itself has no action; both of its subcommands need a connected session.
  return cli::Command{.name = "project", .usage = T("project.usage"), .commands = {ls, use}};
}

}  // namespace

std::vector<cli::Command> WorkspaceCommands(const Env& env) {
  // The workspace command comes first, then the project command.
  return cli::Commands(WsCommand(env), ProjectCommand(env));
}

}  // namespace tavro::cmd
