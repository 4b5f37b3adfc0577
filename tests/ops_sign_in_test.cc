// The raw operations of sign-in (/v1/auth), of chat, consent and repository
// hooks, and of the signed-in account (/v1/me): the exact request of each,
// against the loopback fake service, with bodies written out by hand.
#include <gtest/gtest.h>

#include "api/gen/account.h"
#include "api/gen/auth.h"
#include "api/gen/consent.h"
#include "tests/support/op_requests.h"

namespace tavro::api {
namespace {

using testing::Bare;
using testing::ExpectFailures;
using testing::ExpectRequests;
using testing::Json;
using testing::Raw;

// Each entry names an operation, the call that makes it, and the method, path and, for Json and
// Raw, the body expected; Raw also fixes the content type.
TEST(SignInOps, Requests) {
  ExpectRequests({
      Json("SessionEmailLogin",
           [](auto& c, auto& ctx) { return c.SessionEmailLogin(ctx, {.Email = "ann@x.test"}); },
           "POST", "/v1/auth/email-login", R"({"email":"ann@x.test"})"),
      Raw("SessionEmailLoginWithBody is sent as given",
          [](auto& c, auto& ctx) {
            // The body and content type go out byte for byte, trailing newline included.
            return c.SessionEmailLoginWithBody(ctx, "text/plain", "ann@x.test\n");
          },
          "POST", "/v1/auth/email-login", "text/plain", "ann@x.test\n"),
      Json("SessionEmailLoginCode",
           [](auto& c, auto& ctx) {
             // Keys appear in sorted order, code before email.
             return c.SessionEmailLoginCode(ctx, {.Code = "123456", .Email = "ann@x.test"});
           },
           "POST", "/v1/auth/email-login/code", R"({"code":"123456","email":"ann@x.test"})"),
      Json("SessionEmailLoginLink",
           [](auto& c, auto& ctx) { return c.SessionEmailLoginLink(ctx, {.Token = "t-1"}); },
           "POST", "/v1/auth/email-login/link", R"({"token":"t-1"})"),
      Json("SessionLogin with neither e-mail nor login",
           [](auto& c, auto& ctx) { return c.SessionLogin(ctx, {.Password = "pw"}); }, "POST",
           "/v1/auth/login", R"({"password":"pw"})"),
      Json("SessionLogin with an empty e-mail",
           [](auto& c, auto& ctx) { return c.SessionLogin(ctx, {.Email = "", .Password = "pw"}); },
           "POST", "/v1/auth/login", R"({"email":"","password":"pw"})"),
      Json("SessionLogin with both",
           [](auto& c, auto& ctx) {
             // Both email and login are written, and an empty password is still written as "".
             return c.SessionLogin(ctx, {.Email = "ann@x.test", .Login = "ann", .Password = ""});
           },
           "POST", "/v1/auth/login", R"({"email":"ann@x.test","login":"ann","password":""})"),
      Bare("SessionMethods", [](auto& c, auto& ctx) { return c.SessionMethods(ctx); }, "GET",
           "/v1/auth/methods"),
      Json("SessionOauth without language and time zone",
           [](auto& c, auto& ctx) {
             // Lang and TimeZone are left unset here, so their keys are left out of the body.
             return c.SessionOauth(ctx, "github", {.Code = "c-1", .State = "s-1"});
           },
           "POST", "/v1/auth/oauth/github", R"({"code":"c-1","state":"s-1"})"),
      Json("SessionOauth with both",
           [](auto& c, auto& ctx) {
             // With Lang and TimeZone set, all four keys appear in sorted order.
             return c.SessionOauth(ctx, "github",
                                   {.Code = "c-1", .Lang = "tr", .State = "s-1",
                                    .TimeZone = "Europe/Istanbul"});
           },
           "POST", "/v1/auth/oauth/github",
           R"({"code":"c-1","lang":"tr","state":"s-1","timeZone":"Europe/Istanbul"})"),
      Bare("SessionOauthStart keeps the provider one segment",
           [](auto& c, auto& ctx) { return c.SessionOauthStart(ctx, "a b/c"); }, "POST",
           "/v1/auth/oauth/a%20b%2Fc/start"),
      Json("SessionForgotPassword",
           [](auto& c, auto& ctx) { return c.SessionForgotPassword(ctx, {.Email = "ann@x.test"}); },
           "POST", "/v1/auth/password/forgot", R"({"email":"ann@x.test"})"),
      Json("SessionResetPassword with both fields empty",
           [](auto& c, auto& ctx) { return c.SessionResetPassword(ctx, {}); }, "POST",
           "/v1/auth/password/reset", R"({"password":"","token":""})"),
      Bare("SessionProviders", [](auto& c, auto& ctx) { return c.SessionProviders(ctx); }, "GET",
           "/v1/auth/providers"),
      Json("SessionSignup writes the bare address",
           [](auto& c, auto& ctx) {
             return c.SessionSignup(ctx, {.Email = "Ann Example <ann@x.test>",
                                          .Fullname = "Ann Example",
                                          .Lang = "en",
                                          .Password = "pw",
                                          .TimeZone = "UTC"});
           },
           "POST", "/v1/auth/signup",
           R"({"email":"ann@x.test","fullname":"Ann Example","lang":"en","password":"pw","timeZone":"UTC"})"),
      Raw("SessionSignupWithBody is not checked",
          [](auto& c, auto& ctx) {
            // The raw variant sends even an empty address, since only the typed call checks it.
            return c.SessionSignupWithBody(ctx, "application/json", R"({"email":""})");
          },
          "POST", "/v1/auth/signup", "application/json", R"({"email":""})"),
      Json("SessionTfa",
           [](auto& c, auto& ctx) { return c.SessionTfa(ctx, {.Code = "123", .Ticket = "tk"}); },
           "POST", "/v1/auth/tfa", R"({"code":"123","ticket":"tk"})"),
      Json("SessionTfaResend",
           [](auto& c, auto& ctx) { return c.SessionTfaResend(ctx, {.Ticket = "tk"}); }, "POST",
           "/v1/auth/tfa/resend", R"({"ticket":"tk"})"),
      Json("SessionTfaSetupStep",
           [](auto& c, auto& ctx) { return c.SessionTfaSetupStep(ctx, {.Ticket = ""}); }, "POST",
           "/v1/auth/tfa/setup", R"({"ticket":""})"),
      Json("SessionVerifyEmail",
           [](auto& c, auto& ctx) { return c.SessionVerifyEmail(ctx, {.Token = "v-1"}); }, "POST",
           "/v1/auth/verify-email", R"({"token":"v-1"})"),
      Json("SessionResendVerification",
           [](auto& c, auto& ctx) {
             // The address is written as given here.
             return c.SessionResendVerification(ctx, {.Email = "ann@x.test"});
           },
           "POST", "/v1/auth/verify-email/resend", R"({"email":"ann@x.test"})"),
  });
}

// The address is checked when the body is written: no request is formed,
// no editor runs, nothing is sent.
TEST(SignInOps, SignUpRefusesWhatIsNotOneAddress) {
  // Each value is refused: empty, one word, two addresses, and a display name missing its closing
  // bracket.
  for (const char* email : {"", "ann", "ann@x.test, bob@x.test", "Ann <ann@x.test"}) {
    // Names the failing address in any assertion message.
    SCOPED_TRACE(email);
    // Only Email varies; the other members are valid so the address alone decides the outcome.
    SignUpInput in{.Email = email, .Fullname = "Ann", .Lang = "en", .Password = "pw"};
    // Building the request alone already writes the body, so the refusal shows up here without any
    // client.
    auto req = NewSessionSignupRequest("http://svc.test/", in);
    // A refused body means no request value, so req converts to false.
    ASSERT_FALSE(req);
    // The refusal text must contain the validation message; the full text is printed on failure.
    EXPECT_NE(req.error().Text().find("email: failed to pass regex validation"), std::string::npos)
        << req.error().Text();
  }
  // Set by the editor if it ever runs; it must stay false.
  bool editor_ran = false;
  // The editor only records that it was called and returns an empty Status.
  const std::vector<RequestEditorFn> editors = {[&](const Context&, http::Request&) -> Status {
    editor_ran = true;
    return {};
  }};
  // The client call with a default input, whose email is empty, must fail with the same message.
  ExpectFailures({{"SessionSignup with an empty e-mail",
                   [&](auto& c, auto& ctx) { return c.SessionSignup(ctx, {}, editors); },
                   "email: failed to pass regex validation"}});
  // A refusal while writing the body stops the call before any editor runs.
  EXPECT_FALSE(editor_ran);
}

// Chat, consent and repository hook operations, with consent bodies built from one shared request.
TEST(ConsentOps, Requests) {
  // A fully filled request reused by the WsConsent, WsConsentCheck and WsConsentDeny cases.
  const AuthRequest request{.ClientId = "cli",
                            .CodeChallenge = "abc",
                            .CodeChallengeMethod = "S256",
                            .RedirectUri = "http://127.0.0.1:9/cb?a=1&b=2",
                            .Resource = "https://svc.test/mcp",
                            .ResponseType = "code",
                            .State = "st"};
  const std::string request_json =
      R"({"clientId":"cli","codeChallenge":"abc","codeChallengeMethod":"S256","redirectUri":"http://127.0.0.1:9/cb?a=1\u0026b=2","resource":"https://svc.test/mcp","responseType":"code","state":"st"})";
  // The nested request as written when every member is left empty: each key is still present with
  // "".
  const std::string empty_request =
      R"({"clientId":"","codeChallenge":"","codeChallengeMethod":"","redirectUri":"","resource":"","responseType":"","state":""})";
  // The cases cover chat, consent, grants and hooks in one table.
  ExpectRequests({
      Bare("PostV1ChatTelegram", [](auto& c, auto& ctx) { return c.PostV1ChatTelegram(ctx); },
           "POST", "/v1/chat/telegram"),
      Bare("GetV1ChatWhatsapp", [](auto& c, auto& ctx) { return c.GetV1ChatWhatsapp(ctx); }, "GET",
           "/v1/chat/whatsapp"),
      Bare("PostV1ChatWhatsapp", [](auto& c, auto& ctx) { return c.PostV1ChatWhatsapp(ctx); },
           "POST", "/v1/chat/whatsapp"),
      Json("WsConsent with the workspace list never set",
           [](auto& c, auto& ctx) { return c.WsConsent(ctx, ConsentIn{}); }, "POST", "/v1/consent",
           R"({"readOnly":false,"request":)" + empty_request + R"(,"workspaces":null})"),
      Json("WsConsent with an empty workspace list",
           [](auto& c, auto& ctx) {
             // An empty but present list goes out as [], while the never-set case above gives
             // null.
             return c.WsConsent(ctx, {.Workspaces = std::vector<std::string>{}});
           },
           "POST", "/v1/consent",
           R"({"readOnly":false,"request":)" + empty_request + R"(,"workspaces":[]})"),
      Json("WsConsent",
           [request](auto& c, auto& ctx) {
             // Workspaces are written in the order given, after readOnly and request.
             return c.WsConsent(ctx, {.ReadOnly = true,
                                      .Request = request,
                                      .Workspaces = {"acme", "beta"}});
           },
           "POST", "/v1/consent",
           R"({"readOnly":true,"request":)" + request_json + R"(,"workspaces":["acme","beta"]})"),
      Json("WsConsentCheck with every text empty",
           [](auto& c, auto& ctx) { return c.WsConsentCheck(ctx, {}); }, "POST",
           "/v1/consent/check", R"({"request":)" + empty_request + "}"),
      Json("WsConsentCheck",
           [request](auto& c, auto& ctx) { return c.WsConsentCheck(ctx, {.Request = request}); },
           "POST", "/v1/consent/check", R"({"request":)" + request_json + "}"),
      Json("WsConsentDeny sends what WsConsentCheck sends",
           [request](auto& c, auto& ctx) { return c.WsConsentDeny(ctx, {.Request = request}); },
           "POST", "/v1/consent/deny", R"({"request":)" + request_json + "}"),
      Bare("WsGrants", [](auto& c, auto& ctx) { return c.WsGrants(ctx); }, "GET",
           "/v1/consent/grants"),
      Bare("WsGrantRevoke", [](auto& c, auto& ctx) { return c.WsGrantRevoke(ctx, 42); }, "DELETE",
           "/v1/consent/grants/42"),
      Bare("WsGrantRevoke of a negative id",
           [](auto& c, auto& ctx) { return c.WsGrantRevoke(ctx, -1); }, "DELETE",
           "/v1/consent/grants/-1"),
      Bare("PmAppHook", [](auto& c, auto& ctx) { return c.PmAppHook(ctx); }, "POST",
           "/v1/git/github"),
      Bare("PmRepoHook keeps the repository one segment",
           [](auto& c, auto& ctx) { return c.PmRepoHook(ctx, "team/app"); }, "POST",
           "/v1/git/hooks/team%2Fapp"),
  });
}

// Operations under /v1/me, including path escaping and members written only when set.
TEST(AccountOps, Requests) {
  ExpectRequests({
      Bare("SessionMe", [](auto& c, auto& ctx) { return c.SessionMe(ctx); }, "GET", "/v1/me"),
      Json("SessionProfile with every member empty",
           [](auto& c, auto& ctx) { return c.SessionProfile(ctx, {}); }, "PUT", "/v1/me",
           R"({"fullname":"","lang":"","timeZone":""})"),
      Json("SessionProfile",
           [](auto& c, auto& ctx) {
             // Non-ASCII text in fullname is written as is, not escaped.
             return c.SessionProfile(ctx, {.Fullname = "Ayşe", .Lang = "tr", .TimeZone = "UTC"});
           },
           "PUT", "/v1/me", R"({"fullname":"Ayşe","lang":"tr","timeZone":"UTC"})"),
      Bare("SessionLogout", [](auto& c, auto& ctx) { return c.SessionLogout(ctx); }, "POST",
           "/v1/me/logout"),
      Bare("SessionLogoutAll", [](auto& c, auto& ctx) { return c.SessionLogoutAll(ctx); }, "POST",
           "/v1/me/logout-all"),
      Bare("SessionLogoutOthers", [](auto& c, auto& ctx) { return c.SessionLogoutOthers(ctx); },
           "POST", "/v1/me/logout-others"),
      Bare("SessionLinked", [](auto& c, auto& ctx) { return c.SessionLinked(ctx); }, "GET",
           "/v1/me/oauth"),
      Bare("SessionUnlink keeps the provider one segment",
           [](auto& c, auto& ctx) { return c.SessionUnlink(ctx, "git/hub"); }, "DELETE",
           "/v1/me/oauth/git%2Fhub"),
      Json("SessionLink",
           [](auto& c, auto& ctx) {
             // The provider is one escaped segment, git%2Fhub, ahead of /link.
             return c.SessionLink(ctx, "git/hub", {.Code = "c-1", .State = "s-1"});
           },
           "POST", "/v1/me/oauth/git%2Fhub/link", R"({"code":"c-1","state":"s-1"})"),
      Bare("SessionLinkStart", [](auto& c, auto& ctx) { return c.SessionLinkStart(ctx, "git/hub"); },
           "POST", "/v1/me/oauth/git%2Fhub/start"),
      Json("SessionPassword without the current one",
           [](auto& c, auto& ctx) { return c.SessionPassword(ctx, {.New = "n3w"}); }, "POST",
           "/v1/me/password", R"({"new":"n3w"})"),
      Json("SessionPassword with an empty current one",
           [](auto& c, auto& ctx) { return c.SessionPassword(ctx, {.Current = "", .New = "n3w"}); },
           "POST", "/v1/me/password", R"({"current":"","new":"n3w"})"),
      Bare("SessionRefresh", [](auto& c, auto& ctx) { return c.SessionRefresh(ctx); }, "POST",
           "/v1/me/refresh"),
      Bare("SessionSessions", [](auto& c, auto& ctx) { return c.SessionSessions(ctx); }, "GET",
           "/v1/me/sessions"),
      Bare("SessionRevokeSession takes its id as text",
           [](auto& c, auto& ctx) { return c.SessionRevokeSession(ctx, "s 1"); }, "DELETE",
           "/v1/me/sessions/s%201"),
      Bare("SessionTfaStatus", [](auto& c, auto& ctx) { return c.SessionTfaStatus(ctx); }, "GET",
           "/v1/me/tfa"),
      Json("SessionTfaConfirm",
           [](auto& c, auto& ctx) { return c.SessionTfaConfirm(ctx, {.Code = "123456"}); }, "POST",
           "/v1/me/tfa/confirm", R"({"code":"123456"})"),
      Raw("SessionTfaConfirmWithBody is sent as given",
          [](auto& c, auto& ctx) {
            // The form body and its content type are sent unchanged; the + is not decoded.
            return c.SessionTfaConfirmWithBody(ctx, "application/x-www-form-urlencoded",
                                               "code=1+2");
          },
          "POST", "/v1/me/tfa/confirm", "application/x-www-form-urlencoded", "code=1+2"),
      Json("SessionTfaDisable",
           [](auto& c, auto& ctx) { return c.SessionTfaDisable(ctx, {.Code = "1"}); }, "POST",
           "/v1/me/tfa/disable", R"({"code":"1"})"),
      Json("SessionTfaRecoveryCodes",
           [](auto& c, auto& ctx) { return c.SessionTfaRecoveryCodes(ctx, {.Code = ""}); }, "POST",
           "/v1/me/tfa/recovery-codes", R"({"code":""})"),
      Bare("SessionTfaSetup", [](auto& c, auto& ctx) { return c.SessionTfaSetup(ctx); }, "POST",
           "/v1/me/tfa/setup"),
  });
}

// A path in the server address is kept in front of every operation path.
TEST(AccountOps, ServerPathPrefixStaysInFront) {
  // The second argument to ExpectRequests puts /base before the path, so SessionMe goes to
  // /base/v1/me.
  ExpectRequests({Bare("SessionMe", [](auto& c, auto& ctx) { return c.SessionMe(ctx); }, "GET",
                       "/base/v1/me")},
                 "/base");
}

}  // namespace
}  // namespace tavro::api
