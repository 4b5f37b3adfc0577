#include "login/login.h"

#include <unistd.h>

#include <map>
#include <optional>

#include "api/gen/core.h"
#include "base/safe_text.h"
#include "client/service_error.h"
#include "client/typed_client.h"
#include "http/url.h"
#include "i18n/i18n.h"
#include "login/callback.h"
#include "login/loopback_server.h"
#include "login/proof_key.h"

namespace tavro::login {

namespace {

// Sorted keys give the form encoding its fixed order.
using Query = std::map<std::string, std::string>;

std::string EncodeQuery(const Query& q) {
  std::string out;
  for (const auto& [key, value] : q) {
    if (!out.empty()) out += '&';
    out += url::EscapeQuery(key) + "=" + url::EscapeQuery(value);
  }
  return out;
}

// "tavro CLI on <host>", so that the user can tell their tokens apart.
std::string ClientName() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  return std::string("tavro CLI on ") + host;
}

// The input ended before any character of a code.
tavro::Error NoCode() { return tavro::Error(i18n::T("login.noCode")); }

// A success status is not enough: the answer must carry its record.
tavro::Error NoRecord(std::string_view call, const api::TypedResponse& answer) {
  std::string type = answer.ContentType();
  return tavro::Error(std::string(call) + ": unexpected answer " + answer.Status() +
                      (type.empty() ? "" : " (" + type + ")"));
}

Result<std::string> FetchAppURL(const Context& ctx, const api::ClientWithResponses& c) {
  auto answer = c.WsCliConfigWithResponse(ctx);
  if (auto ok = client::Check(answer); !ok) return Fail(ok.error());
  if (!answer->JSON200) return Fail(NoRecord("GET /v1/cli", *answer));
  std::string app = answer->JSON200->AppUrl;
  if (app.ends_with('/')) app.pop_back();
  return app;
}

// Opens the browser on the authorize address with a loopback redirect and
// waits for its callback. ErrNoBrowser when either cannot be had; the
// server is shut on every way out.
Result<std::string> ViaBrowser(const Context& ctx, const std::string& authorize, Query query,
                               const std::string& state, const LoginOptions& opts,
                               io::Writer& out) {
  auto slot = std::make_shared<CallbackSlot>();
  auto server = LoopbackServer::Start(
      [slot, state](const ServerRequest& req) { return AnswerCallback(req, state, slot); });
  if (!server) return Fail(ErrNoBrowser());
  query["redirect"] = "http://" + (*server)->Address() + "/callback";
  const std::string address = authorize + EncodeQuery(query);
  if (!opts.Open || !opts.Open(address)) return Fail(ErrNoBrowser());
  out << i18n::T("login.opened") << '\n' << "  " << SafeLine(address) << '\n';
  out.flush();
  return slot->Wait(ctx);
}

// Shows the address without a redirect and reads the code the web
// application shows instead. No deadline: the user may take their time.
Result<std::string> ViaPaste(const std::string& authorize, const Query& query,
                             const LoginOptions& opts, io::Writer& out) {
  out << i18n::T("login.visit") << '\n'
      << "  " << SafeLine(authorize + EncodeQuery(query)) << '\n'
      << i18n::T("login.paste");
  out.flush();
  if (!opts.In) return Fail(NoCode());
  std::string line;
  if (!opts.In->ReadLine(line)) {
    if (opts.In->Failed()) return Fail("cannot read the code");
    return Fail(NoCode());
  }
  constexpr std::string_view kBlank = " \t\r\n\v\f";
  const std::size_t first = line.find_first_not_of(kBlank);
  if (first == std::string::npos) return std::string();
  return line.substr(first, line.find_last_not_of(kBlank) - first + 1);
}

Result<api::CLIToken> Exchange(const Context& ctx, const api::ClientWithResponses& c,
                               std::string code, std::string verifier) {
  auto answer =
      c.WsCliTokenWithResponse(ctx, {.Code = std::move(code), .Verifier = std::move(verifier)});
  if (auto ok = client::Check(answer); !ok) return Fail(ok.error());
  if (!answer->JSON201) return Fail(NoRecord("POST /v1/cli/token", *answer));
  const api::CLIToken& token = *answer->JSON201;
  // The caller stores the token under the slug and records the key's id;
  // an answer without them must not pass for a sign-in.
  const char* missing = token.Token.empty()            ? "token"
                        : token.Workspace.Slug.empty() ? "workspace slug"
                        : token.Key.Id == 0            ? "token id"
                                                       : nullptr;
  if (missing) return Fail(std::string("POST /v1/cli/token: the answer has no ") + missing);
  return token;
}

// Ends the derived deadline context on every way out of Run.
struct CancelOnExit {
  std::function<void()> cancel;
  ~CancelOnExit() { cancel(); }
};

}  // namespace

const Error& ErrDenied() {
  static const Error e("denied");
  return e;
}

const Error& ErrNoBrowser() {
  static const Error e("no browser");
  return e;
}

Result<api::CLIToken> Run(const Context& ctx, const LoginOptions& opts) {
  io::StringWriter discard;
  io::Writer& out = opts.Out ? *opts.Out : discard;

  auto c = client::API(opts.Server, "");
  if (!c) return Fail(c.error());
  auto app = FetchAppURL(ctx, *c);
  if (!app) return Fail(app.error());

  auto key = NewProofKey();
  if (!key) return Fail(key.error());
  auto state = NewState();
  if (!state) return Fail(state.error());
  Query query{{"challenge", key->challenge}, {"state", *state}, {"name", ClientName()}};
  if (!opts.Workspace.empty()) query["ws"] = opts.Workspace;
  const std::string authorize = *app + "/cli/authorize?";

  const auto timeout =
      opts.Timeout > std::chrono::milliseconds::zero() ? opts.Timeout : kDefaultTimeout;
  Cancelable deadline = WithTimeout(ctx, timeout);
  CancelOnExit end_deadline{deadline.cancel};

  std::optional<std::string> code;
  if (!opts.NoBrowser) {
    auto got = ViaBrowser(deadline.ctx, authorize, query, *state, opts, out);
    if (got)
      code = std::move(*got);
    else if (!got.error().Is(ErrNoBrowser()))
      return Fail(got.error());
  }
  if (!code) {
    auto pasted = ViaPaste(authorize, query, opts, out);
    if (!pasted) return Fail(pasted.error());
    code = std::move(*pasted);
  }
  return Exchange(deadline.ctx, *c, std::move(*code), std::move(key->verifier));
}

}  // namespace tavro::login
