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
#include "creds/store.h"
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

// A workspace signed out of: its slug, the entry as it was and the stored
// token that went with it.
struct SignedOut {
  std::string slug;
  config::Workspace entry;
  creds::Held held;
};

// Revokes the workspace's token and deletes it from the store, saying on
// the error stream what stays valid or stored: a token not revoked, one
// that the keyring could not be read for (a lookup that failed is no "no
// token"), one that the keyring would not give up. The store's error ends
// the sign-out; the tokens revoked so far go into `revoked`.
Status SignOutOf(const Env& env, const Context& ctx, work::Session& s, const SignedOut& out,
                 std::vector<std::string>& revoked) {
  const config::Workspace& entry = out.entry;
  const auto note = [&](const work::Unrevoked& why) {
    *env.err_out << SafeLine(why.Note()) << '\n';
  };
  if (auto connected = s.ConnectTo(out.slug); connected) {
    if (auto done = s.Revoke(ctx, entry.token_id); done)
      revoked.push_back(entry.name);
    else
      note({entry.name, entry.expires, done.error()});
  } else if (!out.held.keyring) {
    note({.ws_name = entry.name,
          .expires = entry.expires,
          .cause = out.held.keyring.error(),
          .unread = true});
  }
  // Without a stored token there is nothing to revoke; the entry still goes.
  auto deleted = s.store->Delete(s.cfg.server, out.slug, out.held);
  if (!deleted) return Fail(deleted.error());
  if (*deleted)
    *env.err_out << SafeLine(T("logout.keyringKept", entry.name, (*deleted)->Text())) << '\n';
  return {};
}

// The configuration is saved only at the end: a failing deletion leaves
// the file as it was, with the entries of the slugs already handled. A
// workspace is signed out of, and said so, only while its entry and its
// stored token are still the ones signed out of: a sign-in to it in
// another terminal while the revocation waited on the service stays. A
// token that the service did not revoke is said at once, and so, when the
// sign-out fails after all, are those that it did.
Status Logout(const Env& env, const Context& ctx, const cli::Invocation& inv) {
  auto loaded = LoadSession(inv);
  if (!loaded) return Fail(loaded.error());
  work::Session& s = **loaded;
  const bool all = inv.Bool("all");
  std::vector<std::string> slugs{s.cfg.workspace};
  if (all) {
    slugs.clear();
    for (const auto& [slug, entry] : s.cfg.workspaces) slugs.push_back(slug);
  } else if (!slugs.front().empty() && !s.cfg.workspaces.contains(slugs.front())) {
    // A slug mistyped after --ws signs out of nothing, and says so.
    return Fail(T("err.notSignedInWs", slugs.front()));
  }
  std::vector<SignedOut> outs;
  for (const std::string& slug : slugs) {
    auto found = s.cfg.workspaces.find(slug);
    if (found == s.cfg.workspaces.end()) continue;
    // Read before the revocation, which may take as long as the service does.
    outs.push_back({slug, found->second, s.store->Holding(s.cfg.server, slug)});
  }
  std::vector<std::string> revoked;
  for (const SignedOut& out : outs)
    if (auto st = SignOutOf(env, ctx, s, out, revoked); !st)
      return Fail(RevokedAnyway(st.error(), revoked));
  // An entry that names another token now is a sign-in made since. The
  // current workspace is the file's, not --ws, which names the workspace to
  // sign out of: it is emptied only when it is one signed out of (or, after
  // --all, whatever is left without an entry), so that the next command
  // does not say "run tavro login" while another workspace is signed in.
  std::vector<bool> gone(outs.size());
  auto saved = s.Update(
      [&](config::Config& cfg) -> Status {
        bool current_gone = all && !cfg.workspaces.contains(cfg.workspace);
        for (std::size_t i = 0; i < outs.size(); ++i) {
          auto it = cfg.workspaces.find(outs[i].slug);
          gone[i] = it == cfg.workspaces.end() || it->second.token_id == outs[i].entry.token_id;
          if (gone[i] && it != cfg.workspaces.end()) cfg.workspaces.erase(it);
          current_gone |= gone[i] && outs[i].slug == cfg.workspace;
        }
        if (current_gone) cfg.workspace.clear();
        return {};
      },
      work::Session::Overrides::kServerOnly);
  if (!saved) return Fail(RevokedAnyway(saved.error(), revoked));
  for (std::size_t i = 0; i < outs.size(); ++i) {
    const std::string& name = outs[i].entry.name;
    if (auto said = WriteLine(*env.out, T(gone[i] ? "logout.done" : "logout.signedInAgain", name));
        !said)
      return said;
  }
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
