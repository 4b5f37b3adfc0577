// Signing in and out, and who is signed in where.
#include "cmd/tavro/account/commands.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "api/gen/core.h"
#include "base/fold.h"
#include "base/safe_text.h"
#include "client/plain_client.h"
#include "client/service_error.h"
#include "cmd/tavro/flags.h"
#include "cmd/tavro/output.h"
#include "cmd/tavro/session.h"
#include "http/url.h"
#include "i18n/i18n.h"
#include "json/json_types.h"

namespace tavro::cmd {

namespace {

using i18n::T;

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
  const api::CLIToken& token = signed_in->token;
  if (signed_in->in_file) *env.err_out << T("login.fileFallback", (*session)->store->File()) << '\n';
  if (signed_in->earlier_valid) *env.err_out << SafeLine(signed_in->earlier_valid->Note()) << '\n';
  *env.out << SafeLine(T("login.done", token.Workspace.Name, token.User.Name,
                         FormatDate(token.Key.ExpiresAt.DatePart())))
           << '\n';
  return {};
}

// `why`, and below it the workspaces whose tokens the service has revoked
// already: the next command there is refused, and it is no surprise.
tavro::Error RevokedAnyway(const tavro::Error& why, const std::vector<std::string>& names) {
  tavro::Error error = why;
  for (const std::string& name : names) error = WrapBelow(error, T("logout.revokedAnyway", name));
  return error;
}

// The configuration is saved only at the end: a failing deletion leaves
// the file as it was, with the entries of the slugs already handled. Each
// is said signed out once the save holds; a token that the service did not
// revoke is said at once, and so, when the sign-out fails after all, are
// those that it did.
Status Logout(const Env& env, const Context& ctx, const cli::Invocation& inv) {
  auto loaded = LoadSession(inv);
  if (!loaded) return Fail(loaded.error());
  work::Session& s = **loaded;
  std::vector<std::string> slugs{s.cfg.workspace};
  if (inv.Bool("all")) {
    slugs.clear();
    for (const auto& [slug, entry] : s.cfg.workspaces) slugs.push_back(slug);
  }
  // Each slug signed out of, with the token its entry named.
  std::vector<std::pair<std::string, std::int64_t>> gone;
  std::vector<std::string> names, revoked;
  for (const std::string& slug : slugs) {
    auto found = s.cfg.workspaces.find(slug);
    if (found == s.cfg.workspaces.end()) continue;
    const config::Workspace entry = found->second;
    // Without a stored token there is nothing to revoke; the entry still goes.
    if (s.ConnectTo(slug)) {
      if (auto done = s.Revoke(ctx, entry.token_id); done)
        revoked.push_back(entry.name);
      else
        *env.err_out << SafeLine(work::Unrevoked{entry.name, entry.expires, done.error()}.Note())
                     << '\n';
    }
    if (auto st = s.store->Delete(s.cfg.server, slug); !st)
      return Fail(RevokedAnyway(st.error(), revoked));
    gone.emplace_back(slug, entry.token_id);
    names.push_back(entry.name);
  }
  auto saved = s.Update([&](config::Config& cfg) -> Status {
    // An entry that names another token is a sign-in made since, by
    // another command, whose token this one never saw: it stays, or that
    // token would stay valid with nothing here naming it.
    for (const auto& [slug, token_id] : gone)
      if (auto it = cfg.workspaces.find(slug);
          it != cfg.workspaces.end() && it->second.token_id == token_id)
        cfg.workspaces.erase(it);
    if (!cfg.workspaces.contains(cfg.workspace)) cfg.workspace.clear();
    return {};
  });
  if (!saved) return Fail(RevokedAnyway(saved.error(), revoked));
  for (const std::string& name : names)
    if (auto said = WriteLine(*env.out, T("logout.done", name)); !said) return said;
  return {};
}

Status Whoami(const Env& env, const Context& ctx, const cli::Invocation& inv) {
  auto connected = ConnectedSession(inv);
  if (!connected) return Fail(connected.error());
  work::Session& s = **connected;
  // Only proves that the service still takes the token.
  if (auto st = client::Check(s.client->WsGetWithResponse(ctx, s.slug)); !st) return st;

  const config::Workspace& ws = s.ws;
  if (WantsJSON(inv)) {
    auto expires = FormatDateTime(ws.expires);
    if (!expires) return Fail(expires.error());
    json::Table<std::string> who{
        {"expires", *expires},        {"project", ws.project},
        {"server", url::Redact(s.cfg.server)}, {"user", ws.user_name},
        {"userCode", ws.user_code},   {"workspace", s.slug},
        {"workspaceName", ws.name},
    };
    return WriteJSON(*env.out, who);
  }
  // An entry written by hand (a CI job's, beside TAVRO_TOKEN) may name the
  // workspace alone: what it does not hold is left out, not shown blank.
  const std::string server = url::Redact(s.cfg.server);
  const bool user = !ws.user_name.empty() || !ws.user_code.empty();
  *env.out << SafeLine(user ? T("whoami.line", ws.user_name, ws.user_code, ws.name, s.slug, server)
                            : T("whoami.where", ws.name, s.slug, server))
           << '\n';
  if (!ws.project.empty()) *env.out << SafeLine(T("whoami.project", ws.project)) << '\n';
  if (!ws.expires.IsZero())
    *env.out << T("whoami.expires", FormatDate(ws.expires.DatePart())) << '\n';
  return {};
}


cli::Command LoginCommand(const Env& env) {
  return cli::Command{
      .name = "login",
      .usage = T("login.usage"),
      .flags = {BoolFlag("no-browser", {}, "login.noBrowser")},
      .action = [env](const Context& ctx, cli::Invocation& inv) {
        return Login(env, ctx, inv);
      },
  };
}

cli::Command LogoutCommand(const Env& env) {
  return cli::Command{
      .name = "logout",
      .usage = T("logout.usage"),
      .flags = {BoolFlag("all", {}, "logout.all")},
      .action = [env](const Context& ctx, cli::Invocation& inv) {
        return Logout(env, ctx, inv);
      },
  };
}

cli::Command WhoamiCommand(const Env& env) {
  return cli::Command{
      .name = "whoami",
      .usage = T("whoami.usage"),
      .action = [env](const Context& ctx, cli::Invocation& inv) {
        return Whoami(env, ctx, inv);
      },
  };
}

}  // namespace

std::vector<cli::Command> SignInCommands(const Env& env) {
  return cli::Commands(LoginCommand(env), LogoutCommand(env), WhoamiCommand(env));
}

}  // namespace tavro::cmd
