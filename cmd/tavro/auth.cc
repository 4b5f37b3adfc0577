// The commands of the local state: signing in and out, who is signed in
// where, the current workspace and project, and the versions.
#include <string>

#include "api/civil_time.h"
#include "api/gen/core.h"
#include "api/json_types.h"
#include "api/url.h"
#include "client/plain_client.h"
#include "client/service_error.h"
#include "cmd/tavro/columns.h"
#include "cmd/tavro/env.h"
#include "cmd/tavro/flags.h"
#include "cmd/tavro/output.h"
#include "cmd/tavro/session.h"
#include "i18n/i18n.h"
#include "work/fold.h"

namespace tavro::cmd {

namespace {

using i18n::T;

// A server address as users may see it: never with its password.
std::string Shown(std::string_view server) { return url::Redact(server); }

// A failed session load or sign-in returns its error before anything is printed; on success the
// workspace, the user and the key's expiry date are reported.
Status Login(const Env& env, const Context& ctx, const cli::Invocation& inv) {
  auto session = LoadSession(inv);
  if (!session) return Fail(session.error());
  work::LoginOptions opts{
      .Workspace = inv.String("ws"),
      .NoBrowser = inv.Bool("no-browser"),
      .Out = env.out,
      .In = env.in,
      .Open = env.open,
  };
  auto signed_in = (*session)->SignIn(ctx, std::move(opts));
  if (!signed_in) return Fail(signed_in.error());
  const api::CLIToken& token = signed_in->Token;
  // When sign-in reports that the token went to a file, a notice naming that file goes to the
  // error stream rather than to the normal output.
  if (signed_in->InFile) *env.err_out << T("login.fileFallback", (*session)->Store->File()) << '\n';
  *env.out << T("login.done", token.Workspace.Name, token.User.Name,
                FormatDate(token.Key.ExpiresAt.DatePart()))
           << '\n';
  return {};
}

// The configuration is saved only at the end: a failing deletion leaves
// the file as it was, with the entries of the slugs already handled.
Status Logout(const Env& env, const Context& ctx, const cli::Invocation& inv) {
  auto loaded = LoadSession(inv);
  if (!loaded) return Fail(loaded.error());
  work::Session& s = **loaded;
  // By default only the current workspace is signed out; --all replaces it with every stored slug,
  // in the map's order.
  std::vector<std::string> slugs{s.Cfg.workspace};
  if (inv.Bool("all")) {
    slugs.clear();
    for (const auto& [slug, entry] : s.Cfg.workspaces) slugs.push_back(slug);
  }
  std::vector<std::string> gone;
  for (const std::string& slug : slugs) {
    auto found = s.Cfg.workspaces.find(slug);
    // A slug with no entry, such as an empty current workspace, is skipped without a message.
    if (found == s.Cfg.workspaces.end()) continue;
    // The entry is copied, so its name and token id stay at hand for the revocation and the
    // message.
    const config::Workspace entry = found->second;
    // Without a stored token there is nothing to revoke; the entry still goes.
    if (s.ConnectTo(slug)) s.Revoke(ctx, entry.token_id);
    if (auto st = s.Store->Delete(s.Cfg.server, slug); !st) return st;
    gone.push_back(slug);
    *env.out << T("logout.done", entry.name) << '\n';
  }
  // Only slugs whose deletion succeeded are erased, and the current workspace is cleared when it
  // was among them.
  return s.Update([&](config::Config& cfg) {
    for (const std::string& slug : gone) cfg.workspaces.erase(slug);
    if (!cfg.workspaces.contains(cfg.workspace)) cfg.workspace.clear();
  });
}

Status Whoami(const Env& env, const Context& ctx, const cli::Invocation& inv) {
  auto connected = ConnectedSession(inv);
  if (!connected) return Fail(connected.error());
  work::Session& s = **connected;
  // Only proves that the service still takes the token.
  if (auto st = client::Check(s.C->WsGetWithResponse(ctx, s.Slug)); !st) return st;

  // The remaining output comes from the locally stored workspace entry, not from the service's
  // answer.
  const config::Workspace& ws = s.WS;
  // The JSON form writes one object with fixed keys; an expiry that cannot be formatted fails the
  // command with nothing written.
  if (WantsJSON(inv)) {
    auto expires = FormatDateTime(ws.expires);
    if (!expires) return Fail(expires.error());
    json::Table<std::string> who{
        {"expires", *expires},        {"project", ws.project},
        {"server", Shown(s.Cfg.server)}, {"user", ws.user_name},
        {"userCode", ws.user_code},   {"workspace", s.Slug},
        {"workspaceName", ws.name},
    };
    return WriteJSON(*env.out, who);
  }
  *env.out << T("whoami.line", ws.user_name, ws.user_code, ws.name, s.Slug, Shown(s.Cfg.server))
           << '\n';
  // The project line appears only when a current project is set.
  if (!ws.project.empty()) *env.out << T("whoami.project", ws.project) << '\n';
  *env.out << T("whoami.expires", FormatDate(ws.expires.DatePart())) << '\n';
  return {};
}

// Reads only the local configuration, with no service call; with no workspaces it prints a notice
// and still succeeds.
Status WsList(const Env& env, const cli::Invocation& inv) {
  auto loaded = LoadSession(inv);
  if (!loaded) return Fail(loaded.error());
  const config::Config& cfg = (*loaded)->Cfg;
  if (cfg.workspaces.empty()) {
    *env.out << T("err.notSignedIn") << '\n';
    return {};
  }
  // The map keeps its slugs in ascending byte order.
  Columns table(*env.out);
  for (const auto& [slug, entry] : cfg.workspaces) {
    // "* " marks the current workspace, with the same width as the two-space prefix of the other
    // rows so the columns stay aligned.
    table.Write(slug == cfg.workspace ? "* " : "  ");
    table.Write(slug + "\t" + entry.name + "\t" + entry.project + "\n");
  }
  return table.Flush();
}

Status WsUse(const Env& env, const cli::Invocation& inv) {
  auto loaded = LoadSession(inv);
  if (!loaded) return Fail(loaded.error());
  work::Session& s = **loaded;
  // With no argument an empty slug is looked up, so the error then names an empty slug.
  const std::string slug = inv.Args().empty() ? std::string() : inv.Args().front();
  auto found = s.Cfg.workspaces.find(slug);
  if (found == s.Cfg.workspaces.end()) return Fail(T("err.notSignedInWs", slug));
  *env.out << T("ws.now", found->second.name) << '\n';
  // A report that cannot be written fails the command before anything changes.
  if (auto written = Written(*env.out); !written) return written;
  return s.Update([&](config::Config& cfg) { cfg.workspace = slug; });
}

// Shell completion lists every stored slug, one per line; a configuration that cannot be loaded
// gives no candidates and no error.
void CompleteSlugs(const Env& env, const cli::Invocation& inv) {
  auto loaded = LoadSession(inv);
  if (!loaded) return;
  for (const auto& [slug, entry] : (*loaded)->Cfg.workspaces) *env.out << slug << '\n';
}

Status ProjectList(const Env& env, const Context& ctx, const cli::Invocation& inv) {
  auto connected = ConnectedSession(inv);
  if (!connected) return Fail(connected.error());
  work::Session& s = **connected;
  auto projects = s.Projects(ctx);
  if (!projects) return Fail(projects.error());
  // The JSON form writes the service's project list as it came.
  if (WantsJSON(inv)) return WriteJSON(*env.out, json::List<api::Project>(**projects));

  Columns table(*env.out);
  for (const api::Project& p : **projects) {
    // The current project is marked by a case-insensitive match of its code.
    table.Write(work::EqualFold(p.Code, s.WS.project) ? "* " : "  ");
    // The status text is looked up by key, e.g. status "active" reads the key
    // "project.status.active".
    table.Write(p.Code + "\t" + p.Name + "\t" + T("project.status." + p.Status) + "\n");
  }
  return table.Flush();
}

Status ProjectUse(const Env& env, const Context& ctx, const cli::Invocation& inv) {
  auto connected = ConnectedSession(inv);
  if (!connected) return Fail(connected.error());
  work::Session& s = **connected;
  const std::string code = inv.Args().empty() ? std::string() : inv.Args().front();
  // The code is checked against the service before anything is saved, and the code stored is the
  // one the service returns, not the one typed.
  auto project = s.Project(ctx, code);
  if (!project) return Fail(project.error());
  *env.out << T("project.now", project->Code, project->Name) << '\n';
  if (auto written = Written(*env.out); !written) return written;
  // A workspace signed out of meanwhile stays signed out.
  return s.Update([&](config::Config& cfg) {
    if (auto entry = cfg.workspaces.find(s.Slug); entry != cfg.workspaces.end())
      entry->second.project = project->Code;
  });
}

// The server's version is asked without a token; whatever goes wrong there
// is reported as a line, not as a failure.
Status Version(const Env& env, const Context& ctx, const cli::Invocation& inv) {
  auto loaded = LoadSession(inv);
  if (!loaded) return Fail(loaded.error());
  const std::string& server = (*loaded)->Cfg.server;
  *env.out << "tavro " << Revision() << '\n';
  // Flushing puts the local version out before the network call, so it shows even while the server
  // is slow or unreachable.
  env.out->flush();
  auto version = client::New(server, "").ServerVersion(ctx);
  // A failure is printed with the redacted address, and the command still succeeds.
  if (!version) {
    *env.out << T("version.unreachable", Shown(server), version.error()) << '\n';
    return {};
  }
  *env.out << "server " << Shown(server) << ": " << version->Name << ' ' << version->Version
           << " (" << version->RunEnv << ")\n";
  return {};
}

}  // namespace

// Each action lambda holds its own copy of the Env rather than a pointer to this object.
cli::Command Env::LoginCmd() const {
  return cli::Command{
      .name = "login",
      .usage = T("login.usage"),
      .flags = {BoolFlag("no-browser", {}, "login.noBrowser")},
      .action = [env = *this](const Context& ctx, cli::Invocation& inv) {
        return Login(env, ctx, inv);
      },
  };
}

cli::Command Env::LogoutCmd() const {
  return cli::Command{
      .name = "logout",
      .usage = T("logout.usage"),
      .flags = {BoolFlag("all", {}, "logout.all")},
      .action = [env = *this](const Context& ctx, cli::Invocation& inv) {
        return Logout(env, ctx, inv);
      },
  };
}

cli::Command Env::WhoamiCmd() const {
  return cli::Command{
      .name = "whoami",
      .usage = T("whoami.usage"),
      .action = [env = *this](const Context& ctx, cli::Invocation& inv) {
        return Whoami(env, ctx, inv);
      },
  };
}

cli::Command Env::WsCmd() const {
  cli::Command ls{
      .name = "ls",
      .aliases = {"list"},
      .usage = T("ws.ls"),
      .action = [env = *this](const Context&, cli::Invocation& inv) { return WsList(env, inv); },
  };
  cli::Command use{
      .name = "use",
      .usage = T("ws.use"),
      .args_usage = "SLUG",
      .action = [env = *this](const Context&, cli::Invocation& inv) { return WsUse(env, inv); },
      .complete = [env = *this](const Context&, cli::Invocation& inv) { CompleteSlugs(env, inv); },
  };
  // ws has no action of its own; only its ls and use subcommands run.
  return cli::Command{.name = "ws", .usage = T("ws.usage"), .commands = {ls, use}};
}

cli::Command Env::ProjectCmd() const {
  cli::Command ls{
      .name = "ls",
      .aliases = {"list"},
      .usage = T("project.ls"),
      .action = [env = *this](const Context& ctx, cli::Invocation& inv) {
        return ProjectList(env, ctx, inv);
      },
  };
  cli::Command use{
      .name = "use",
      .usage = T("project.use"),
      .args_usage = "CODE",
      .action = [env = *this](const Context& ctx, cli::Invocation& inv) {
        return ProjectUse(env, ctx, inv);
      },
      .complete = [env = *this](const Context& ctx, cli::Invocation& inv) {
        // Project codes are completed through Env::Complete.
        env.Complete(ctx, inv);
      },
  };
  return cli::Command{.name = "project", .usage = T("project.usage"), .commands = {ls, use}};
}

cli::Command Env::VersionCmd() const {
  return cli::Command{
      .name = "version",
      .usage = T("version.usage"),
      .action = [env = *this](const Context& ctx, cli::Invocation& inv) {
        return Version(env, ctx, inv);
      },
  };
}

}  // namespace tavro::cmd
