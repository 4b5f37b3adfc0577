#include "work/session.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "base/put_off_signals.h"
#include "client/typed_client.h"
#include "config/file_lock.h"
#include "config/private_file.h"
#include "creds/store.h"
#include "http/url.h"
#include "i18n/i18n.h"
#include "work/answer.h"

namespace tavro::work {

namespace {

constexpr std::chrono::minutes kSignInTimeout{5};
// How long a sign-in asked by a signal to stop still waits on the service
// to revoke a token that would otherwise stay valid.
constexpr std::chrono::seconds kGraceAfterSignal{5};

tavro::Error SignInInterrupted() { return tavro::Error(i18n::T("login.interrupted")); }

// Why a revocation failed: a call cut short by the grace after a signal
// says so rather than "context canceled".
tavro::Error Unanswered(const PutOffSignals& put_off, const tavro::Error& why) {
  if (!put_off.Taken() || !why.Is(Canceled())) return why;
  return tavro::Error(i18n::T("login.noAnswerInTime", kGraceAfterSignal.count()));
}

// The workspace's entry for a token signed in to; the current project
// stays the one of the entry it replaces.
config::Workspace EntryOf(const api::CLIToken& token,
                          const std::optional<config::Workspace>& replaced) {
  return config::Workspace{
      .name = token.Workspace.Name,
      .project = replaced ? replaced->project : std::string(),
      .token_id = token.Key.Id,
      .expires = token.Key.ExpiresAt,
      .user_id = token.User.Id,
      .user_name = token.User.Name,
      .user_code = token.User.Code,
  };
}

tavro::Error NotSignedIn(std::string message) { return WrapAfter(ErrNotSignedIn(), message); }

tavro::Error NotSignedInTo(std::string_view slug) {
  return NotSignedIn(i18n::T("err.notSignedInWs", slug));
}

// A store that gives no token: not signed in, also when the keyring could
// not be read, which is said below since it may well hold one (tavro-tui
// then signs in all the same); any other failure as it came.
tavro::Error WithoutToken(std::string_view slug, const tavro::Error& why) {
  if (why.Is(NoTokenError())) return NotSignedInTo(slug);
  if (why.As<creds::KeyringUnread>())
    return WrapBelow(NotSignedInTo(slug), i18n::T("err.keyringUnread", why.Text()));
  return why;
}

// The scheme is all that tells an address from a relative path: without it
// "127.0.0.1:8080/v1" would fail deep in the client with a parser's words.
bool HasWebScheme(std::string_view server) {
  for (std::string_view scheme : {"http://", "https://"})
    if (ascii::EqualFold(server.substr(0, scheme.size()), scheme)) return true;
  return false;
}

// The code as one segment of the item's path: a code typed with a blank,
// "?", "#" or "/" must not make a query, a fragment or another path of it,
// nor "." or ".." a step up.
std::string ItemSegment(std::string_view code) {
  if (code == "." || code == "..") return code.size() == 1 ? "%2E" : "%2E%2E";
  return url::EscapePathSegment(code);
}

}  // namespace

const tavro::Error& ErrNotSignedIn() {
  static const tavro::Error error("not signed in");
  return error;
}

tavro::Error NotConnectedError() { return NotSignedIn(i18n::T("err.notSignedIn")); }

tavro::Error MissingRecordError(const api::TypedResponse& answer) {
  std::string text = "unexpected answer from the service: ";
  text += answer.Status();
  text += " with content type \"";
  text += answer.ContentType();
  text += '"';
  return tavro::Error(std::move(text));
}

Result<std::unique_ptr<Session>> Session::Load(std::string_view server, std::string_view ws) {
  auto path = config::Path();
  if (!path) return Fail(path.error());
  auto cfg = config::Load(*path);
  if (!cfg) return Fail(cfg.error());
  if (!server.empty()) cfg->server = server;
  if (!ws.empty()) cfg->workspace = ws;
  i18n::Use(cfg->lang);
  if (!HasWebScheme(cfg->server))
    return Fail(i18n::T("err.serverScheme", url::Redact(cfg->server)));

  std::unique_ptr<Session> s(new Session);
  s->path = std::move(*path);
  s->cfg = std::move(*cfg);
  s->server_override_ = server;
  s->ws_override_ = ws;
  s->store = NewTokenStore(creds::CredentialsFileBeside(s->path));
  return s;
}

Status Session::Connect() {
  if (!cfg.workspace.empty() && !cfg.workspaces.empty()) return ConnectTo(cfg.workspace);
  return Fail(NotSignedIn(i18n::T("err.notSignedIn")));
}

Status Session::ConnectTo(std::string_view wanted) {
  auto entry = cfg.workspaces.find(std::string(wanted));
  if (entry == cfg.workspaces.end()) return Fail(NotSignedInTo(wanted));
  auto token = store->Get(cfg.server, wanted);
  if (!token) return Fail(WithoutToken(wanted, token.error()));

  slug = wanted;
  ws = entry->second;
  projects_.Reset();
  members_.Reset();
  client.reset();
  auto typed = client::API(cfg.server, *token);
  if (!typed) return Fail(typed.error());
  client = std::make_shared<const api::ClientWithResponses>(std::move(*typed));
  return {};
}

Result<SignedIn> Session::SignIn(const Context& ctx, LoginOptions opts) {
  opts.Server = cfg.server;
  if (opts.Timeout == decltype(opts.Timeout){}) opts.Timeout = kSignInTimeout;
  // Before the user is sent to the browser: the service would issue a token
  // that this machine cannot keep.
  if (auto writable = config::CheckWritable(config::FolderOf(path)); !writable)
    return Fail(Wrap("cannot sign in", writable.error()));
  auto token = exchange(ctx, opts);
  if (!token) return Fail(token.error());

  // From here the service holds a token for this machine. A signal must not
  // end the program between storing it and saving the entry that names its
  // id: the next sign-out would revoke the earlier id and delete the new
  // token, which would stay valid with nothing naming it. The signals wait
  // until the two agree, both new or both as they were.
  PutOffSignals put_off(ctx, kGraceAfterSignal);
  std::optional<creds::Held> earlier;
  std::optional<config::Workspace> previous;
  auto in_file = Keep(*token, put_off, earlier, previous);
  if (!in_file) {
    auto withdrawn = Withdraw(put_off.Ctx(), *token, earlier);
    if (withdrawn) return Fail(in_file.error());
    const Unrevoked valid{token->Workspace.Name, token->Key.ExpiresAt,
                          Unanswered(put_off, withdrawn.error())};
    return Fail(WrapBelow(in_file.error(), valid.Note()));
  }
  // Only now that the file names the new token: a failed save must not
  // leave the file naming a token that no longer works.
  const bool replaced = previous && previous->token_id != token->Key.Id;
  if (auto connected = ConnectTo(token->Workspace.Slug); !connected) {
    if (!replaced) return Fail(connected.error());
    // Below the connection's error, which is the reason.
    const Unrevoked valid{.ws_name = previous->name, .expires = previous->expires, .earlier = true};
    return Fail(WrapBelow(connected.error(), valid.Note()));
  }
  SignedIn done{std::move(*token), *in_file};
  // The earlier token is named and stored nowhere now: a signal still waits
  // for its revocation, or for the grace that says it stays valid.
  if (replaced) {
    if (auto revoked = Revoke(put_off.Ctx(), previous->token_id); !revoked)
      done.earlier_valid = Unrevoked{.ws_name = previous->name,
                                     .expires = previous->expires,
                                     .cause = Unanswered(put_off, revoked.error()),
                                     .earlier = true};
  }
  return done;
}

Result<bool> Session::Keep(const api::CLIToken& token, const PutOffSignals& put_off,
                           std::optional<creds::Held>& earlier,
                           std::optional<config::Workspace>& previous) {
  const std::string& signed_slug = token.Workspace.Slug;
  const std::string server = cfg.server;
  const auto interrupted = [&] { return put_off.Taken() != 0; };
  bool in_file = false;
  // The token is stored under the configuration's lock, and what the store
  // held is read there too: two sign-ins to one workspace at once each
  // store and name their own token in turn, and a signal that comes before
  // the save leaves both as they were.
  auto saved = Update(
      [&](config::Config& cfg) -> Status {
        // What the store itself holds for the workspace, for it to hold
        // again should the new token not be kept: not TAVRO_TOKEN, which
        // Get would answer, and not a token that a lookup could not read.
        const creds::Held held = store->Holding(server, signed_slug);
        if (interrupted()) return Fail(SignInInterrupted());
        earlier = held;
        auto stored = store->Set(server, signed_slug, token.Token);
        if (!stored) return Fail(stored.error());
        if (interrupted()) return Fail(SignInInterrupted());
        in_file = *stored;
        // The entry as the file holds it when this one replaces it: another
        // command may have changed it since Load.
        if (auto it = cfg.workspaces.find(signed_slug); it != cfg.workspaces.end())
          previous = it->second;
        cfg.workspaces[signed_slug] = EntryOf(token, previous);
        cfg.workspace = signed_slug;
        // The entry and its token belong to the server signed in to.
        cfg.server = server;
        return Status{};
      },
      Overrides::kBoth, interrupted);
  // Ctrl-C while another command holds the lock ends the wait at once.
  if (!saved && saved.error().Is(config::WaitGivenUp())) return Fail(SignInInterrupted());
  if (!saved) return Fail(saved.error());
  return in_file;
}

Status Session::Withdraw(const Context& ctx, const api::CLIToken& token,
                         const std::optional<creds::Held>& earlier) const {
  // Revoked with itself, the one token that the service surely takes for it.
  Status revoked = [&]() -> Status {
    auto issued = client::API(cfg.server, token.Token);
    if (!issued) return Fail(issued.error());
    return client::Check(issued->WsTokenRevokeWithResponse(ctx, token.Workspace.Slug, token.Key.Id));
  }();
  // A store that took it would hand out a revoked token: it gets back the
  // workspace's earlier token, which the file still names, or holds none.
  // One that refused it still holds the earlier token.
  if (earlier) (void)store->Restore(cfg.server, token.Workspace.Slug, *earlier, token.Token);
  return revoked;
}

Result<client::Client> Session::Raw() const {
  auto token = store->Get(cfg.server, slug);
  if (!token) return Fail(token.error());
  return client::New(cfg.server, *token);
}

Status Session::Update(const std::function<Status(config::Config&)>& change,
                       Overrides overrides, const std::function<bool()>& give_up) {
  auto saved = config::Update(
      path,
      [&](config::Config& cfg) -> Status {
        if (!server_override_.empty()) cfg.server = server_override_;
        if (!ws_override_.empty() && overrides == Overrides::kBoth) cfg.workspace = ws_override_;
        if (change) return change(cfg);
        return {};
      },
      give_up);
  if (!saved) return Fail(saved.error());
  cfg = std::move(*saved);
  return {};
}

Status Session::Revoke(const Context& ctx, std::int64_t token_id) const {
  return CheckedCall(
      [&](const auto& c) { return c.WsTokenRevokeWithResponse(ctx, slug, token_id); });
}

std::string Unrevoked::Note() const {
  std::string key = unread    ? "revoke.unread"
                    : earlier ? (cause ? "revoke.earlierFailed" : "revoke.earlierStays")
                              : (cause ? "revoke.failed" : "revoke.stays");
  if (expires.IsZero()) return cause ? i18n::T(key, ws_name, cause->Text()) : i18n::T(key, ws_name);
  key += "Until";
  const std::string date = FormatDate(expires.DatePart());
  return cause ? i18n::T(key, ws_name, date, cause->Text()) : i18n::T(key, ws_name, date);
}

Result<std::string> Session::AppURL(const Context& ctx) {
  return app_url_.Get([&]() -> Result<std::string> {
    auto config = Fetch(&api::WsCliConfigResponse::JSON200,
                        [&](const auto& c) { return c.WsCliConfigWithResponse(ctx); });
    if (!config) return Fail(config.error());
    std::string url = std::move(config->AppUrl);
    if (url.ends_with('/')) url.pop_back();
    return url;
  }, [](const std::string& url) { return !url.empty(); });
}

Result<std::string> Session::ItemURL(const Context& ctx, std::string_view code) {
  auto app = AppURL(ctx);
  if (!app) return Fail(app.error());
  std::string url = std::move(*app);
  url += "/w/";
  url += slug;
  url += "/items/";
  url += ItemSegment(code);
  return url;
}

}  // namespace tavro::work
