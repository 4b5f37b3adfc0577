// The sign-in from end to end against a loopback service, with a fake
// browser that follows the authorize address back to the loopback callback;
// and its pieces: the proof key, the callback handler, the loopback server
// and the browser opener.
#include "login/login.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "base/text_io.h"
#include "client/service_error.h"
#include "http/curl_doer.h"
#include "http/url.h"
#include "i18n/i18n.h"
#include "login/browser.h"
#include "login/callback.h"
#include "login/loopback_server.h"
#include "login/proof_key.h"
#include "login/sha256.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_service.h"
#include "tests/support/files.h"
#include "tests/support/line_pipe.h"
#include "tests/support/program_home.h"

namespace tavro::login {
namespace {

using namespace std::chrono_literals;
using testing::FakeService;
using testing::RecordedRequest;
using testing::Reply;

// The token answer the fake service gives on a successful exchange. The tests compare the token,
// key id, workspace slug and user name that Run parses from it.
constexpr const char* kTokenJSON =
    R"({"token":"tv_secret","key":{"id":77,"expiresAt":"2030-01-02T03:04:05Z"},)"
    R"("user":{"id":5,"name":"Ada","code":"ada"},"workspace":{"id":9,"name":"Acme","slug":"acme"}})";

// The status and whole body of one answer. It is used for callback pages and for probing whether
// the loopback server still answers.
struct Got {
  int status = 0;
  std::string body;
};

// A plain GET, as the browser sends the callback.
Result<Got> Get(const std::string& address) {
  // A fresh client with a five-second timeout, so a callback that is never answered fails the test
  // instead of hanging it.
  auto doer = http::NewHTTPClient(5s);
  http::Request req{.method = "GET", .url = address};
  auto rsp = doer->Do(req);
  // A refused connection comes back as an error here, and Shut relies on that.
  if (!rsp) return Fail(rsp.error());
  auto body = http::ReadAll(*rsp->body);
  if (!body) return Fail(body.error());
  return Got{rsp->status, *body};
}

// The authorize address split into its base and its decoded query pairs.
struct Authorize {
  std::string base;
  std::vector<std::pair<std::string, std::string>> pairs;

  // Splits at the first '?', then at each '&' and at each pair's first '='. Pairs keep the order
  // in which they appear, which the Keys checks compare against. With no '?', the whole address is
  // the base and there are no pairs.
  explicit Authorize(const std::string& address) {
    std::size_t q = address.find('?');
    base = address.substr(0, q);
    std::string_view rest = q == std::string::npos ? "" : std::string_view(address).substr(q + 1);
    while (!rest.empty()) {
      std::size_t amp = rest.find('&');
      std::string_view pair = rest.substr(0, amp);
      rest = amp == std::string_view::npos ? "" : rest.substr(amp + 1);
      std::size_t eq = pair.find('=');
      pairs.emplace_back(*url::QueryUnescape(pair.substr(0, eq)),
                         *url::QueryUnescape(pair.substr(eq + 1)));
    }
  }
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& [k, v] : pairs) keys.push_back(k);
    return keys;
  }
  // Returns the first value for the key, or an empty string when the key is absent, so a missing
  // redirect yields "".
  std::string Get(std::string_view key) const {
    for (const auto& [k, v] : pairs)
      if (k == key) return v;
    return "";
  }
};

// The value of a text member in the compact JSON that the client sends.
std::string Member(const std::string& json, const std::string& name) {
  // Matches the member name followed directly by a colon and an opening quote, so it finds text
  // members only in JSON written without spaces. It returns the text up to the next double quote.
  // A missing member gives "<absent>", which no expected value equals.
  std::string lead = "\"" + name + "\":\"";
  std::size_t at = json.find(lead);
  if (at == std::string::npos) return "<absent>";
  at += lead.size();
  return json.substr(at, json.find('"', at) - at);
}

std::string HostName() {
  // The buffer is zero-filled and gethostname is given one byte less than its size. The last byte
  // therefore stays zero, and the string is terminated even if the name is cut short.
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  return host;
}

class SignIn : public ::testing::Test {
 protected:
  // Each test starts with a configuration answer naming the app address and a successful token
  // answer. Tests replace one of them with svc.On before calling Run.
  void SetUp() override {
    i18n::Use("en");
    svc.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example/"})"));
    svc.On("POST", "/v1/cli/token", Reply::Json(201, kTokenJSON));
    // Run gets the API base, so the requests recorded by the fake carry the /v1 prefix that the
    // tests match.
    opts.Server = svc.URL() + "/v1";
    opts.Out = &out;
    opts.In = &*in;
    // This is the whole sign-in's deadline for tests that do not shorten it.
    // DeadlineCoversTheTokenExchange shows that it also bounds the exchange.
    opts.Timeout = 10s;
  }

  // A browser that approves: it calls the callback with `code` and the state.
  Opener Approving(std::string code) {
    // The opener calls the callback before it returns, so the loopback server must already be
    // listening when Run calls it. It reads redirect and state from the authorize address, records
    // the address and the page it got, and returns a failed request as its own error.
    return [this, code](const std::string& address) -> Status {
      opened.push_back(address);
      Authorize a(address);
      auto got = Get(a.Get("redirect") + "?code=" + code + "&state=" + a.Get("state"));
      if (!got) return Fail(got.error());
      pages.push_back(*got);
      return {};
    };
  }

  // Keeps only exchange requests, so tests count trades of a code without the configuration
  // request.
  std::vector<RecordedRequest> TokenRequests() const {
    std::vector<RecordedRequest> found;
    for (const auto& r : svc.Requests())
      if (r.path == "/v1/cli/token") found.push_back(r);
    return found;
  }

  // True when nothing listens at the loopback address any more.
  static bool Shut(const std::string& redirect) { return !Get(redirect).has_value(); }

  FakeService svc;
  LoginOptions opts;
  io::StringWriter out;
  // Started again in place for each input, so that opts.In stays valid.
  std::optional<io::StringReader> in{std::in_place, ""};
  // Addresses handed to the opener and pages the fake browser received, in call order.
  std::vector<std::string> opened;
  std::vector<Got> pages;
};

// The happy path with a browser. Besides the token, it checks the authorize address's parameters
// and their order, the exact callback page and console text, and that exactly two requests reach
// the service. It also checks the proof key: the challenge is the unpadded base64url of the
// verifier's SHA-256, and 32 digest bytes give 43 characters.
TEST_F(SignIn, BrowserApprovesAndTheCodeIsTraded) {
  opts.Workspace = "acme";
  opts.Open = Approving("the-code");
  auto token = login::Run(Context::Background(), opts);
  ASSERT_TRUE(token) << token.error().Text();
  EXPECT_EQ(token->Token, "tv_secret");
  EXPECT_EQ(token->Key.Id, 77);
  EXPECT_EQ(token->Workspace.Slug, "acme");
  EXPECT_EQ(token->User.Name, "Ada");

  ASSERT_EQ(opened.size(), 1u);
  const std::string& address = opened[0];
  Authorize a(address);
  EXPECT_EQ(a.base, "https://app.example/cli/authorize");
  EXPECT_EQ(a.Keys(), (std::vector<std::string>{"challenge", "name", "redirect", "state", "ws"}));
  EXPECT_EQ(a.Get("name"), "tavro CLI on " + HostName());
  EXPECT_EQ(a.Get("ws"), "acme");
  EXPECT_TRUE(a.Get("redirect").starts_with("http://127.0.0.1:"));
  EXPECT_TRUE(a.Get("redirect").ends_with("/callback"));
  const std::string state = a.Get("state");
  EXPECT_EQ(state.size(), 32u);
  EXPECT_EQ(state.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Decoded values hide how blanks were encoded, so the raw address is searched for the '+' form.
  EXPECT_NE(address.find("name=tavro+CLI+on+"), std::string::npos) << "blanks encode as +";

  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].status, 200);
  EXPECT_EQ(pages[0].body,
            "<!doctype html><meta charset=utf-8><title>Tavro</title><body style=\"font:16px "
            "system-ui;margin:4em auto;max-width:30em\"><p>Tavro CLI is signed in. You can close "
            "this tab.</p>");

  // Only the browser notice is printed. The address stands on its own indented line, followed by a
  // newline.
  EXPECT_EQ(out.str(),
            "Your browser is open to approve the sign-in. If it did not open, visit:\n  " +
                address + "\n");

  auto requests = svc.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/v1/cli");
  EXPECT_FALSE(requests[0].Header("Authorization")) << "the configuration is asked without a token";
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(Member(requests[1].body, "code"), "the-code");
  const std::string verifier = Member(requests[1].body, "verifier");
  EXPECT_EQ(verifier.size(), 64u);
  // Searching the whole address, not just the challenge value, shows that the verifier appears
  // nowhere in what the browser gets.
  EXPECT_EQ(address.find(verifier), std::string::npos) << "the verifier never goes to the browser";
  auto digest = Sha256(verifier);
  ASSERT_TRUE(digest);
  EXPECT_EQ(a.Get("challenge"), EncodeBase64URL(*digest));
  EXPECT_EQ(a.Get("challenge").size(), 43u);

  // By the time Run returns, the loopback server has stopped, so the callback port no longer
  // answers.
  EXPECT_TRUE(Shut(a.Get("redirect")));
}

// With NoBrowser, the opener is never called and the printed address carries no redirect. The ws
// parameter is absent because no workspace is set here. The code is read from In with surrounding
// blanks trimmed.
TEST_F(SignIn, PasteModeWithoutBrowser) {
  opts.NoBrowser = true;
  opts.Open = [this](const std::string& address) -> Status {
    opened.push_back(address);
    return {};
  };
  in.emplace("  pasted-code \t\n");
  auto token = login::Run(Context::Background(), opts);
  ASSERT_TRUE(token) << token.error().Text();
  EXPECT_TRUE(opened.empty());

  const std::string text = out.str();
  const std::string visit =
      "Open this address, approve the sign-in, then paste the code shown:\n  ";
  ASSERT_TRUE(text.starts_with(visit)) << text;
  ASSERT_TRUE(text.ends_with("\nCode: ")) << text;
  // The address lies between the fixed lead-in and the trailing "\nCode: " prompt, which is 7
  // characters: a newline, four letters, a colon and a space.
  Authorize a(text.substr(visit.size(), text.size() - visit.size() - 7));
  EXPECT_EQ(a.base, "https://app.example/cli/authorize");
  EXPECT_EQ(a.Keys(), (std::vector<std::string>{"challenge", "name", "state"}));

  auto sent = TokenRequests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Member(sent[0].body, "code"), "pasted-code");
}

// Each row reruns Run on the same fixture with fresh input. The code is the first line with
// surrounding blanks and a trailing \r trimmed. End of input also ends a line, and an empty line
// still sends an empty code. Only input with no line at all fails, and it fails before any
// exchange.
TEST_F(SignIn, PastedLines) {
  struct Case {
    const char* input;
    const char* code;  // nullptr: the read fails with this error instead
    const char* error;
  } cases[] = {
      {"abc", "abc", nullptr},  // no line end before the end of input
      {"\n", "", nullptr},      // an empty code still goes to the service
      {"  x y  \r\nmore\n", "x y", nullptr},
      {"", nullptr, "no code was given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // The fake keeps requests across runs, so they are cleared to count only this run's exchange.
    svc.ClearRequests();
    opts.NoBrowser = true;
    in.emplace(c.input);
    auto token = login::Run(Context::Background(), opts);
    auto sent = TokenRequests();
    if (c.code) {
      ASSERT_TRUE(token) << token.error().Text();
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(Member(sent[0].body, "code"), c.code);
    } else {
      ASSERT_FALSE(token);
      EXPECT_EQ(token.error().Text(), c.error);
      EXPECT_TRUE(sent.empty());
    }
  }
}

// When the opener fails, Run falls back to printing the paste prompt and reading the code. The
// loopback server started for the callback is shut, and the printed address carries no redirect
// parameter.
TEST_F(SignIn, FailingOpenerFallsBackToPasting) {
  opts.Open = [this](const std::string& address) -> Status {
    opened.push_back(address);
    return Fail("no display");
  };
  in.emplace("code-by-hand\n");
  auto token = login::Run(Context::Background(), opts);
  ASSERT_TRUE(token) << token.error().Text();
  ASSERT_EQ(opened.size(), 1u);
  const std::string redirect = Authorize(opened[0]).Get("redirect");
  EXPECT_FALSE(redirect.empty());
  EXPECT_TRUE(Shut(redirect));

  const std::string text = out.str();
  EXPECT_TRUE(text.starts_with("Open this address")) << text;
  EXPECT_EQ(text.find("redirect"), std::string::npos) << text;
  EXPECT_EQ(Member(TokenRequests().at(0).body, "code"), "code-by-hand");
}

TEST_F(SignIn, WrongStateIsIgnoredUntilTheDeadline) {
  // The short deadline keeps the test quick. Run must then fail on the deadline and not on any of
  // the bad callbacks.
  opts.Timeout = 300ms;
  opts.Open = [this](const std::string& address) -> Status {
    opened.push_back(address);
    Authorize a(address);
    const std::string cb = a.Get("redirect");
    // The callback address without its /callback path, used to reach another path on the same
    // server.
    const std::string port_base = cb.substr(0, cb.size() - std::string("/callback").size());
    // Four callbacks that must not end the wait: a state of 32 zeros, no state, the right state
    // with one extra character, and the right query at another path. All four get the same 404
    // page.
    for (const std::string& target : {cb + "?code=x&state=" + std::string(32, '0'), cb + "?code=x",
                                      cb + "?code=x&state=" + a.Get("state") + "0",
                                      port_base + "/other?code=x&state=" + a.Get("state")}) {
      auto got = Get(target);
      if (!got) return Fail(got.error());
      pages.push_back(*got);
    }
    return {};
  };
  const auto start = std::chrono::steady_clock::now();
  auto token = login::Run(Context::Background(), opts);
  ASSERT_FALSE(token);
  // Run waits out the whole deadline, which shows the bad callbacks did not end it early.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  // The error adds a prefix to the deadline error's text while still matching DeadlineExceeded
  // with Is.
  EXPECT_EQ(token.error().Text(), "no answer from the browser: context deadline exceeded");
  EXPECT_TRUE(token.error().Is(DeadlineExceeded()));
  ASSERT_EQ(pages.size(), 4u);
  for (const Got& page : pages) {
    EXPECT_EQ(page.status, 404);
    EXPECT_EQ(page.body, "404 page not found\n");
  }
  EXPECT_TRUE(TokenRequests().empty());
  EXPECT_TRUE(Shut(Authorize(opened.at(0)).Get("redirect")));
}

// A callback with the right state but an empty code counts as a denial. The browser still gets a
// 200 page saying so, and no exchange is made.
TEST_F(SignIn, CallbackWithoutCodeIsADenial) {
  opts.Open = Approving("");
  auto token = login::Run(Context::Background(), opts);
  ASSERT_FALSE(token);
  EXPECT_TRUE(token.error().Is(ErrDenied()));
  EXPECT_EQ(token.error().Text(), "denied");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].status, 200);
  EXPECT_NE(pages[0].body.find("<p>The sign-in was denied. You can close this tab.</p>"),
            std::string::npos);
  EXPECT_TRUE(TokenRequests().empty());
}

// Only the first valid callback is traded. The second still gets a 200 page, but its code is never
// sent.
TEST_F(SignIn, SecondCallbackChangesNothing) {
  opts.Open = [this](const std::string& address) -> Status {
    Authorize a(address);
    for (const char* code : {"first", "second"}) {
      auto got = Get(a.Get("redirect") + "?code=" + code + "&state=" + a.Get("state"));
      if (!got) return Fail(got.error());
      pages.push_back(*got);
    }
    return {};
  };
  auto token = login::Run(Context::Background(), opts);
  ASSERT_TRUE(token) << token.error().Text();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].status, 200);
  auto sent = TokenRequests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Member(sent[0].body, "code"), "first");
}

// The reply is held for two seconds against a 300 ms deadline, so the failure can only come from
// the deadline reaching into the exchange request.
TEST_F(SignIn, DeadlineCoversTheTokenExchange) {
  opts.NoBrowser = true;
  opts.Timeout = 300ms;
  Reply slow = Reply::Json(201, kTokenJSON);
  slow.delay = 2s;
  svc.On("POST", "/v1/cli/token", slow);
  in.emplace("code\n");
  auto token = login::Run(Context::Background(), opts);
  ASSERT_FALSE(token);
  EXPECT_TRUE(token.error().Is(DeadlineExceeded())) << token.error().Text();
}

// A failing configuration request ends Run before any console output or opener call. The service
// error reads as status, code and message.
TEST_F(SignIn, ConfigurationFailureStopsBeforeAnythingIsShown) {
  svc.On("GET", "/v1/cli", Reply::Json(500, R"({"code":"boom","message":"down"})"));
  opts.Open = Approving("x");
  auto token = login::Run(Context::Background(), opts);
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().Text(), "500 boom: down");
  EXPECT_TRUE(out.str().empty());
  EXPECT_TRUE(opened.empty());
}

// The refusal keeps its type, so callers can recover it with As<client::ServiceError>.
TEST_F(SignIn, RefusedExchangeIsTheServiceError) {
  svc.On("POST", "/v1/cli/token", Reply::Json(400, R"({"code":"bad_code","message":"Code used"})"));
  opts.Open = Approving("used");
  auto token = login::Run(Context::Background(), opts);
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().Text(), "400 bad_code: Code used");
  ASSERT_NE(token.error().As<client::ServiceError>(), nullptr);
}

// Each row replaces the exchange answer. Only a 201 JSON answer with a non-empty token, a key id
// and a workspace slug is accepted. Messages name the method and path; for a wrong status or
// content type they also give the status text and the type.
TEST_F(SignIn, AnswersThatAreNoTokenFail) {
  Reply html;
  html.status = 201;
  html.headers = {{"Content-Type", "text/html"}};
  html.body = kTokenJSON;
  struct Case {
    const char* name;
    Reply reply;
    const char* error;
  } cases[] = {
      {"other success status", Reply::Json(200, kTokenJSON),
       "POST /v1/cli/token: unexpected answer 200 OK (application/json)"},
      {"not JSON", html, "POST /v1/cli/token: unexpected answer 201 Created (text/html)"},
      {"empty token",
       Reply::Json(201, R"({"token":"","key":{"id":1},"workspace":{"slug":"acme"}})"),
       "POST /v1/cli/token: the answer has no token"},
      {"no slug", Reply::Json(201, R"({"token":"t","key":{"id":1},"workspace":{"name":"A"}})"),
       "POST /v1/cli/token: the answer has no workspace slug"},
      {"no key id", Reply::Json(201, R"({"token":"t","key":{},"workspace":{"slug":"acme"}})"),
       "POST /v1/cli/token: the answer has no token id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    svc.On("POST", "/v1/cli/token", c.reply);
    opts.NoBrowser = true;
    in.emplace("code\n");
    auto token = login::Run(Context::Background(), opts);
    ASSERT_FALSE(token);
    EXPECT_EQ(token.error().Text(), c.error);
  }
}

// An empty 204 answer to the configuration request is refused like any other unexpected answer and
// is reported with the content type the fake sent.
TEST_F(SignIn, ConfigurationWithoutRecordFails) {
  svc.On("GET", "/v1/cli", Reply::Json(204, ""));
  auto token = login::Run(Context::Background(), opts);
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().Text(),
            "GET /v1/cli: unexpected answer 204 No Content (application/json)");
}

// --- the pieces ------------------------------------------------------------

TEST(Sha256, StandardVectors) {
  // The 56-byte input leaves no room for the 8-byte length after the 0x80 byte in its 64-byte
  // block (56 + 1 + 8 = 65), so padding needs a second block. The last row hashes a million bytes.
  struct Case {
    std::string input;
    const char* hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
       "opqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    auto digest = Sha256(c.input);
    ASSERT_TRUE(digest) << digest.error().Text();
    // Failures print only the first 20 characters, since the last input is a million bytes long.
    EXPECT_EQ(EncodeHex(*digest), c.hex) << c.input.substr(0, 20);
  }
}

TEST(ProofKey, ChallengeOfTheKnownVerifier) {
  // The worked example of RFC 7636, appendix B.
  auto challenge = ChallengeOf("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  ASSERT_TRUE(challenge);
  EXPECT_EQ(*challenge, "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// Two fresh keys and two fresh states must differ. The verifier uses only the base64url alphabet,
// and its challenge must equal what ChallengeOf computes.
TEST(ProofKey, FreshKeysAndStates) {
  auto a = NewProofKey(), b = NewProofKey();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->verifier.size(), 64u);
  EXPECT_EQ(a->verifier.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  EXPECT_NE(a->verifier, b->verifier);
  EXPECT_EQ(a->challenge, *ChallengeOf(a->verifier));
  auto s1 = NewState(), s2 = NewState();
  ASSERT_TRUE(s1 && s2);
  EXPECT_EQ(s1->size(), 32u);
  EXPECT_NE(*s1, *s2);
}

// Without padding, 1, 2 and 3 input bytes give 2, 3 and 4 characters. The row whose bits are
// nearly all set gives the values 62 and 63, which this alphabet writes as '-' and '_'. EncodeHex
// writes lower-case digits and keeps leading zeros.
TEST(ProofKey, Base64URLWithoutPadding) {
  EXPECT_EQ(EncodeBase64URL(""), "");
  EXPECT_EQ(EncodeBase64URL("f"), "Zg");
  EXPECT_EQ(EncodeBase64URL("fo"), "Zm8");
  EXPECT_EQ(EncodeBase64URL("foo"), "Zm9v");
  EXPECT_EQ(EncodeBase64URL("\xfb\xff\xbf"), "-_-_");
  EXPECT_EQ(EncodeHex(std::string_view("\x00\xff\x1a", 3)), "00ff1a");
}

// QueryValue returns the first value for the key that decodes, with %XX escapes and '+' decoded. A
// pair with a malformed escape is skipped, and ';' does not start a new pair. A missing key, a key
// without '=' and an empty query all give "". Empty pairs between '&'s are ignored.
TEST(Callback, QueryValue) {
  struct Case {
    const char* query;
    const char* key;
    const char* value;
  } cases[] = {
      {"code=a&state=b", "code", "a"},
      {"code=a%20b+c&code=second", "code", "a b c"},
      {"state=b", "code", ""},
      {"code", "code", ""},
      {"code=%zz&code=ok", "code", "ok"},
      {"x=1;code=bad&code=good", "code", "good"},
      {"", "code", ""},
      {"&&code=z&", "code", "z"},
  };
  for (const Case& c : cases) EXPECT_EQ(QueryValue(c.query, c.key), c.value) << c.query;
}

// SameSecret rejects any difference in content or length, including an empty secret against a
// non-empty one. EscapeHTML replaces <, >, &, double quotes and single quotes, writing the quotes
// as numeric entities.
TEST(Callback, SameSecretAndEscaping) {
  EXPECT_TRUE(SameSecret("abc", "abc"));
  EXPECT_FALSE(SameSecret("abc", "abd"));
  EXPECT_FALSE(SameSecret("abc", "abcd"));
  EXPECT_FALSE(SameSecret("", "a"));
  EXPECT_EQ(EscapeHTML(R"(<a href="x">Tom & Jerry's</a>)"),
            "&lt;a href=&#34;x&#34;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;");
}

TEST(LoopbackServer, SilentClientHoldsUpNoOneAndIsDropped) {
  // Time enough for the request of the client that speaks to arrive whole
  // on a loaded machine; the silent one is dropped once it has passed.
  auto server = LoopbackServer::Start(
      [](const ServerRequest& req) {
        return ServerAnswer{
            .status = 200, .content_type = "text/plain", .body = req.method + " " + req.target};
      },
      1s);
  ASSERT_TRUE(server) << server.error().Text();

  // A raw connection to the server's port that never sends a byte.
  int silent = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>((*server)->Port()));
  ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  // This request is served while the silent connection is still open. The handler echoes the
  // method and the target.
  auto got = Get("http://" + (*server)->Address() + "/x?y=1");
  ASSERT_TRUE(got) << got.error().Text();
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(got->body, "GET /x?y=1");

  // The silent connection is closed once its head is overdue; the wait's
  // bound only ends a server that never closes it.
  timeval wait{testing::LinePipe::kPatience.count(), 0};
  setsockopt(silent, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  char c;
  // recv returns 0 only when the server has closed the connection; a receive timeout would give
  // -1.
  EXPECT_EQ(recv(silent, &c, 1, 0), 0);
  close(silent);

  (*server)->Shutdown();
  // After Shutdown, nothing answers at the address.
  EXPECT_FALSE(Get("http://" + (*server)->Address() + "/x"));
}

// A request line without method, target and version gets a 400 with Connection: close. The read
// loop runs until the server closes, which also shows the connection ends.
TEST(LoopbackServer, MalformedRequestLine) {
  auto server = LoopbackServer::Start([](const ServerRequest&) { return ServerAnswer{}; });
  ASSERT_TRUE(server);
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>((*server)->Port()));
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string junk = "NONSENSE\r\n\r\n";
  ASSERT_EQ(send(fd, junk.data(), junk.size(), 0), static_cast<ssize_t>(junk.size()));
  std::string answer;
  char buf[512];
  for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;)
    answer.append(buf, static_cast<std::size_t>(n));
  close(fd);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 400 Bad Request\r\n")) << answer;
  EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos);
}

// Only an absolute http or https address with a proper host is opened. File, script and mail
// schemes, a scheme with no host, an empty or relative address, a leading '-' and a host with a
// blank are all refused.
TEST(OpenBrowser, RefusesWhatIsNotAWebAddress) {
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "http://",
                              "mailto:a@b.c", "", "/cli/authorize", "-x", "https://bad host/"}) {
    auto opened = OpenBrowser(address);
    ASSERT_FALSE(opened) << address;
    EXPECT_NE(opened.error().Text().find("refusing to open"), std::string::npos) << address;
  }
}

// The stub writes its argument count and first argument to a temporary file and renames it, so the
// file appears only when complete. The expected "1|" plus the unchanged address shows that the
// address, with $(...), ';', '&' and a blank, reached the program as one argument without being
// expanded.
TEST(OpenBrowser, HandsTheAddressOverAsOneArgument) {
  namespace fs = std::filesystem;
  const fs::path home = testing::MakeHome("opener"), seen = home / "seen";
  testing::WriteStub(home, "opener",
                     "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + seen.string() +
                         ".tmp\" && mv \"" + seen.string() + ".tmp\" \"" + seen.string() + "\"\n");
  const fs::path opener = home / "bin" / "opener";
  const std::string address = "https://app.example/cli/authorize?a=1&b=$(id);x y";
  ASSERT_TRUE(OpenBrowserWith(opener.c_str(), address));
  // The opener runs on its own; the bound only ends a broken run.
  (void)testing::Eventually([&] { return fs::exists(seen); });
  EXPECT_EQ(testing::ReadFile(seen), "1|" + address);
  fs::remove_all(home);

  // A program that cannot be started fails even without a grace.
  EXPECT_FALSE(OpenBrowserWith("/nonexistent/opener", "https://app.example/"));
}

// The opener with a grace fails when the opener ends at once with a
// failure, as xdg-open does without a display, and only then: an opener
// that is still running after the grace, or ended well, opened the browser.
TEST(OpenBrowser, TheSignInsOpenerFailsWhenTheOpenerFailsAtOnce) {
  const std::filesystem::path home = testing::MakeHome("opener-grace"),
                              opener = home / "bin" / "opener";
  // An opener that ends is waited for only until it ends: the grace of
  // those is the suite's patience, so that one slow to start on a loaded
  // machine still ends within it. The one that stays has a short grace,
  // which it outlasts however slow the machine.
  constexpr std::chrono::milliseconds kEnds = testing::LinePipe::kPatience;
  struct Case {
    const char* body;
    std::chrono::milliseconds grace;
    const char* error;  // nullptr: opened
  } cases[] = {
      {"exit 3", kEnds, "opened no browser: exit status 3"},
      {"kill -9 $$", kEnds, "opened no browser: killed by signal 9"},
      {"exit 0", kEnds, nullptr},
      // Still running when the grace is over, as a browser started in the
      // foreground keeps its opener.
      {"exec sleep 5", 300ms, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    testing::WriteStub(home, "opener", "#!/bin/sh\n" + std::string(c.body) + "\n");
    // With a grace, a failing exit or a signal within it is an error naming the cause. A clean
    // exit, or a run still going when the grace ends, counts as opened.
    const auto opened = OpenBrowserWith(opener.c_str(), "https://app.example/", c.grace);
    if (!c.error) {
      EXPECT_TRUE(opened) << opened.error().Text();
      continue;
    }
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error().Text().find(c.error), std::string::npos) << opened.error().Text();
    // Without a grace nothing waits for the opener: the address is handed
    // over however the opener ends.
    EXPECT_TRUE(OpenBrowserWith(opener.c_str(), "https://app.example/"));
  }
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace tavro::login
