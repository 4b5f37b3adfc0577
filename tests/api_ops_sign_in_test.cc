// The raw operations of sign-in (/v1/auth), of chat, consent and repository
// hooks, and of the signed-in account (/v1/me): the exact request of each,
// against the loopback fake service, with bodies written out by hand.
#include <gtest/gtest.h>

#include "api/gen/account.h"
#include "api/gen/auth.h"
#include "api/gen/consent.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRefused;
using testing::ExpectRequests;

// Tables raw calls for sign-in, chat and repository hooks, consent and the account against the
// exact method, path and body each is expected to send. Optional members are left out when unset
// but written as "" when set empty. These include the login e-mail and login name, the OAuth
// language and time zone, and the current password. Plain members always appear. Text path
// parameters are percent-escaped so each stays one segment. The sign-up e-mail is checked while
// the body is written. A display-name form is reduced to its bare address, and anything that is
// not one address is refused before any request editor runs.
TEST(SignInOps, Requests) {
  ExpectRequests({
      {"SessionEmailLogin",
       [](auto& c, auto& ctx) { return c.SessionEmailLogin(ctx, {.Email = "ann@x.test"}); }, "POST",
       "/v1/auth/email-login", R"({"email":"ann@x.test"})"},
      {"SessionEmailLoginWithBody is sent as given",
       [](auto& c, auto& ctx) {
         // The raw variant keeps the trailing newline and the text/plain content type exactly as
         // given.
         return c.SessionEmailLoginWithBody(ctx, "text/plain", "ann@x.test\n");
       },
       "POST", "/v1/auth/email-login", "ann@x.test\n", "text/plain"},
      {"SessionEmailLoginCode",
       [](auto& c, auto& ctx) {
         return c.SessionEmailLoginCode(ctx, {.Code = "123456", .Email = "ann@x.test"});
       },
       "POST", "/v1/auth/email-login/code", R"({"code":"123456","email":"ann@x.test"})"},
      {"SessionEmailLoginLink",
       [](auto& c, auto& ctx) { return c.SessionEmailLoginLink(ctx, {.Token = "t-1"}); }, "POST",
       "/v1/auth/email-login/link", R"({"token":"t-1"})"},
      {"SessionLogin with neither e-mail nor login",
       [](auto& c, auto& ctx) { return c.SessionLogin(ctx, {.Password = "pw"}); }, "POST",
       "/v1/auth/login", R"({"password":"pw"})"},
      {"SessionLogin with an empty e-mail",
       [](auto& c, auto& ctx) { return c.SessionLogin(ctx, {.Email = "", .Password = "pw"}); },
       "POST", "/v1/auth/login", R"({"email":"","password":"pw"})"},
      {"SessionLogin with both",
       [](auto& c, auto& ctx) {
         // Both optional members appear, and the empty password is still written because it is a
         // plain member.
         return c.SessionLogin(ctx, {.Email = "ann@x.test", .Login = "ann", .Password = ""});
       },
       "POST", "/v1/auth/login", R"({"email":"ann@x.test","login":"ann","password":""})"},
      {"SessionMethods", [](auto& c, auto& ctx) { return c.SessionMethods(ctx); }, "GET",
       "/v1/auth/methods"},
      {"SessionOauth without language and time zone",
       [](auto& c, auto& ctx) {
         // With Lang and TimeZone unset the body carries only code and state.
         return c.SessionOauth(ctx, "github", {.Code = "c-1", .State = "s-1"});
       },
       "POST", "/v1/auth/oauth/github", R"({"code":"c-1","state":"s-1"})"},
      {"SessionOauth with both",
       [](auto& c, auto& ctx) {
         // All four members set are written in sorted key order.
         return c.SessionOauth(
             ctx, "github",
             {.Code = "c-1", .Lang = "tr", .State = "s-1", .TimeZone = "Europe/Istanbul"});
       },
       "POST", "/v1/auth/oauth/github",
       R"({"code":"c-1","lang":"tr","state":"s-1","timeZone":"Europe/Istanbul"})"},
      {"SessionOauthStart keeps the provider one segment",
       [](auto& c, auto& ctx) { return c.SessionOauthStart(ctx, "a b/c"); }, "POST",
       "/v1/auth/oauth/a%20b%2Fc/start"},
      {"SessionForgotPassword",
       [](auto& c, auto& ctx) { return c.SessionForgotPassword(ctx, {.Email = "ann@x.test"}); },
       "POST", "/v1/auth/password/forgot", R"({"email":"ann@x.test"})"},
      {"SessionResetPassword with both fields empty",
       [](auto& c, auto& ctx) { return c.SessionResetPassword(ctx, {}); }, "POST",
       "/v1/auth/password/reset", R"({"password":"","token":""})"},
      {"SessionProviders", [](auto& c, auto& ctx) { return c.SessionProviders(ctx); }, "GET",
       "/v1/auth/providers"},
      {"SessionSignup writes the bare address",
       [](auto& c, auto& ctx) {
         return c.SessionSignup(ctx, {.Email = "Ann Example <ann@x.test>",
                                      .Fullname = "Ann Example",
                                      .Lang = "en",
                                      .Password = "pw",
                                      .TimeZone = "UTC"});
       },
       "POST", "/v1/auth/signup",
       R"({"email":"ann@x.test","fullname":"Ann Example","lang":"en","password":"pw","timeZone":"UTC"})"},
      {"SessionSignupWithBody is not checked",
       [](auto& c, auto& ctx) {
         // The raw variant skips the address check, so an empty e-mail is sent as given.
         return c.SessionSignupWithBody(ctx, "application/json", R"({"email":""})");
       },
       "POST", "/v1/auth/signup", R"({"email":""})", "application/json"},
      {"SessionTfa",
       [](auto& c, auto& ctx) { return c.SessionTfa(ctx, {.Code = "123", .Ticket = "tk"}); },
       "POST", "/v1/auth/tfa", R"({"code":"123","ticket":"tk"})"},
      {"SessionTfaResend",
       [](auto& c, auto& ctx) { return c.SessionTfaResend(ctx, {.Ticket = "tk"}); }, "POST",
       "/v1/auth/tfa/resend", R"({"ticket":"tk"})"},
      {"SessionTfaSetupStep",
       [](auto& c, auto& ctx) { return c.SessionTfaSetupStep(ctx, {.Ticket = ""}); }, "POST",
       "/v1/auth/tfa/setup", R"({"ticket":""})"},
      {"SessionVerifyEmail",
       [](auto& c, auto& ctx) { return c.SessionVerifyEmail(ctx, {.Token = "v-1"}); }, "POST",
       "/v1/auth/verify-email", R"({"token":"v-1"})"},
      {"SessionResendVerification",
       [](auto& c, auto& ctx) { return c.SessionResendVerification(ctx, {.Email = "ann@x.test"}); },
       "POST", "/v1/auth/verify-email/resend", R"({"email":"ann@x.test"})"},
  });
}

// The address is checked when the body is written: no request is formed,
// no editor runs, nothing is sent.
TEST(SignInOps, SignUpRefusesWhatIsNotOneAddress) {
  // Each input fails differently: empty, no '@', two addresses, and a display name whose angle
  // bracket is never closed.
  for (const char* email : {"", "ann", "ann@x.test, bob@x.test", "Ann <ann@x.test"}) {
    // Names the failing address in any assertion message from this iteration.
    SCOPED_TRACE(email);
    SignUpInput in{.Email = email, .Fullname = "Ann", .Lang = "en", .Password = "pw"};
    // Building the request directly shows the refusal happens while the body is written, before
    // any client call; the result holds an error instead of a request.
    auto req = NewSessionSignupRequest("http://svc.test/", in);
    ASSERT_FALSE(req);
    // The check matches a substring so the surrounding error text may vary; the full text is
    // printed on failure.
    EXPECT_NE(req.error().Text().find("email: failed to pass regex validation"), std::string::npos)
        << req.error().Text();
  }
  bool editor_ran = false;
  // This editor only records that it ran, so the flag shows whether the refused call got as far as
  // the editors.
  const std::vector<RequestEditorFn> editors = {[&](const Context&, http::Request&) -> Status {
    editor_ran = true;
    return {};
  }};
  // An empty SignUpInput goes through the client call with the editor attached and is expected to
  // fail with the same validation text.
  ExpectRefused({{"SessionSignup with an empty e-mail",
                  [&](auto& c, auto& ctx) { return c.SessionSignup(ctx, {}, editors); },
                  "email: failed to pass regex validation"}});
  // Still false, so validation precedes every editor.
  EXPECT_FALSE(editor_ran);
}

TEST(ConsentOps, Requests) {
  const AuthRequest request{.ClientId = "cli",
                            .CodeChallenge = "abc",
                            .CodeChallengeMethod = "S256",
                            .RedirectUri = "http://127.0.0.1:9/cb?a=1&b=2",
                            .Resource = "https://svc.test/mcp",
                            .ResponseType = "code",
                            .State = "st"};
  // Expected form of request when written inside a consent body: keys sorted, '&' escaped.
  const std::string request_json =
      R"({"clientId":"cli","codeChallenge":"abc","codeChallengeMethod":"S256","redirectUri":"http://127.0.0.1:9/cb?a=1\u0026b=2","resource":"https://svc.test/mcp","responseType":"code","state":"st"})";
  // A default AuthRequest writes every member as "", leaving none out.
  const std::string empty_request =
      R"({"clientId":"","codeChallenge":"","codeChallengeMethod":"","redirectUri":"","resource":"","responseType":"","state":""})";
  // Among these, a negative grant id is put in the path as -1 unchanged, and a repository name
  // with '/' is escaped as %2F.
  ExpectRequests({
      {"PostV1ChatTelegram", [](auto& c, auto& ctx) { return c.PostV1ChatTelegram(ctx); }, "POST",
       "/v1/chat/telegram"},
      {"GetV1ChatWhatsapp", [](auto& c, auto& ctx) { return c.GetV1ChatWhatsapp(ctx); }, "GET",
       "/v1/chat/whatsapp"},
      {"PostV1ChatWhatsapp", [](auto& c, auto& ctx) { return c.PostV1ChatWhatsapp(ctx); }, "POST",
       "/v1/chat/whatsapp"},
      {"WsConsent with the workspace list never set",
       [](auto& c, auto& ctx) { return c.WsConsent(ctx, ConsentIn{}); }, "POST", "/v1/consent",
       R"({"readOnly":false,"request":)" + empty_request + R"(,"workspaces":null})"},
      {"WsConsent with an empty workspace list",
       [](auto& c, auto& ctx) {
         // An empty list is written as [] while the never-set list above is written as null, so
         // the two stay distinct on the wire.
         return c.WsConsent(ctx, {.Workspaces = std::vector<std::string>{}});
       },
       "POST", "/v1/consent",
       R"({"readOnly":false,"request":)" + empty_request + R"(,"workspaces":[]})"},
      {"WsConsent",
       [request](auto& c, auto& ctx) {
         // The lambdas capture request by value, so each case holds its own copy.
         return c.WsConsent(ctx,
                            {.ReadOnly = true, .Request = request, .Workspaces = {"acme", "beta"}});
       },
       "POST", "/v1/consent",
       R"({"readOnly":true,"request":)" + request_json + R"(,"workspaces":["acme","beta"]})"},
      {"WsConsentCheck with every text empty",
       [](auto& c, auto& ctx) { return c.WsConsentCheck(ctx, {}); }, "POST", "/v1/consent/check",
       R"({"request":)" + empty_request + "}"},
      {"WsConsentCheck",
       [request](auto& c, auto& ctx) { return c.WsConsentCheck(ctx, {.Request = request}); },
       "POST", "/v1/consent/check", R"({"request":)" + request_json + "}"},
      {"WsConsentDeny sends what WsConsentCheck sends",
       [request](auto& c, auto& ctx) { return c.WsConsentDeny(ctx, {.Request = request}); }, "POST",
       "/v1/consent/deny", R"({"request":)" + request_json + "}"},
      {"WsGrants", [](auto& c, auto& ctx) { return c.WsGrants(ctx); }, "GET", "/v1/consent/grants"},
      {"WsGrantRevoke", [](auto& c, auto& ctx) { return c.WsGrantRevoke(ctx, 42); }, "DELETE",
       "/v1/consent/grants/42"},
      {"WsGrantRevoke of a negative id",
       [](auto& c, auto& ctx) { return c.WsGrantRevoke(ctx, -1); }, "DELETE",
       "/v1/consent/grants/-1"},
      {"PmAppHook", [](auto& c, auto& ctx) { return c.PmAppHook(ctx); }, "POST", "/v1/git/github"},
      {"PmRepoHook keeps the repository one segment",
       [](auto& c, auto& ctx) { return c.PmRepoHook(ctx, "team/app"); }, "POST",
       "/v1/git/hooks/team%2Fapp"},
  });
}

TEST(AccountOps, Requests) {
  ExpectRequests({
      {"SessionMe", [](auto& c, auto& ctx) { return c.SessionMe(ctx); }, "GET", "/v1/me"},
      {"SessionProfile with every member empty",
       [](auto& c, auto& ctx) { return c.SessionProfile(ctx, {}); }, "PUT", "/v1/me",
       R"({"fullname":"","lang":"","timeZone":""})"},
      {"SessionProfile",
       [](auto& c, auto& ctx) {
         return c.SessionProfile(ctx, {.Fullname = "Ayşe", .Lang = "tr", .TimeZone = "UTC"});
       },
       "PUT", "/v1/me", R"({"fullname":"Ayşe","lang":"tr","timeZone":"UTC"})"},
      {"SessionLogout", [](auto& c, auto& ctx) { return c.SessionLogout(ctx); }, "POST",
       "/v1/me/logout"},
      {"SessionLogoutAll", [](auto& c, auto& ctx) { return c.SessionLogoutAll(ctx); }, "POST",
       "/v1/me/logout-all"},
      {"SessionLogoutOthers", [](auto& c, auto& ctx) { return c.SessionLogoutOthers(ctx); }, "POST",
       "/v1/me/logout-others"},
      {"SessionLinked", [](auto& c, auto& ctx) { return c.SessionLinked(ctx); }, "GET",
       "/v1/me/oauth"},
      {"SessionUnlink keeps the provider one segment",
       [](auto& c, auto& ctx) { return c.SessionUnlink(ctx, "git/hub"); }, "DELETE",
       "/v1/me/oauth/git%2Fhub"},
      {"SessionLink",
       [](auto& c, auto& ctx) {
         // The provider is escaped in the path here as in the unlink and start cases, and the body
         // carries only code and state.
         return c.SessionLink(ctx, "git/hub", {.Code = "c-1", .State = "s-1"});
       },
       "POST", "/v1/me/oauth/git%2Fhub/link", R"({"code":"c-1","state":"s-1"})"},
      {"SessionLinkStart", [](auto& c, auto& ctx) { return c.SessionLinkStart(ctx, "git/hub"); },
       "POST", "/v1/me/oauth/git%2Fhub/start"},
      {"SessionPassword without the current one",
       [](auto& c, auto& ctx) { return c.SessionPassword(ctx, {.New = "n3w"}); }, "POST",
       "/v1/me/password", R"({"new":"n3w"})"},
      {"SessionPassword with an empty current one",
       [](auto& c, auto& ctx) { return c.SessionPassword(ctx, {.Current = "", .New = "n3w"}); },
       "POST", "/v1/me/password", R"({"current":"","new":"n3w"})"},
      {"SessionRefresh", [](auto& c, auto& ctx) { return c.SessionRefresh(ctx); }, "POST",
       "/v1/me/refresh"},
      {"SessionSessions", [](auto& c, auto& ctx) { return c.SessionSessions(ctx); }, "GET",
       "/v1/me/sessions"},
      {"SessionRevokeSession takes its id as text",
       [](auto& c, auto& ctx) { return c.SessionRevokeSession(ctx, "s 1"); }, "DELETE",
       "/v1/me/sessions/s%201"},
      {"SessionTfaStatus", [](auto& c, auto& ctx) { return c.SessionTfaStatus(ctx); }, "GET",
       "/v1/me/tfa"},
      {"SessionTfaConfirm",
       [](auto& c, auto& ctx) { return c.SessionTfaConfirm(ctx, {.Code = "123456"}); }, "POST",
       "/v1/me/tfa/confirm", R"({"code":"123456"})"},
      {"SessionTfaConfirmWithBody is sent as given",
       [](auto& c, auto& ctx) {
         // A form-encoded body is passed through untouched; the '+' is not decoded or re-escaped.
         return c.SessionTfaConfirmWithBody(ctx, "application/x-www-form-urlencoded", "code=1+2");
       },
       "POST", "/v1/me/tfa/confirm", "code=1+2", "application/x-www-form-urlencoded"},
      {"SessionTfaDisable",
       [](auto& c, auto& ctx) { return c.SessionTfaDisable(ctx, {.Code = "1"}); }, "POST",
       "/v1/me/tfa/disable", R"({"code":"1"})"},
      {"SessionTfaRecoveryCodes",
       [](auto& c, auto& ctx) { return c.SessionTfaRecoveryCodes(ctx, {.Code = ""}); }, "POST",
       "/v1/me/tfa/recovery-codes", R"({"code":""})"},
      {"SessionTfaSetup", [](auto& c, auto& ctx) { return c.SessionTfaSetup(ctx); }, "POST",
       "/v1/me/tfa/setup"},
  });
}

// The runner's server address has the path "/api", under which the
// request must arrive.
TEST(AccountOps, ServerPathPrefixStaysInFront) {
  ExpectRequests(
      {{"SessionMe", [](auto& c, auto& ctx) { return c.SessionMe(ctx); }, "GET", "/v1/me"}});
}

}  // namespace
}  // namespace tavro::api
