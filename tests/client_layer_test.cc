// The shared client layer: the typed client's set-up, the service error and
// its text, Check, and the plain JSON client, against fakes and against a
// real loopback service.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "api/gen/core.h"
#include "client/plain_client.h"
#include "client/service_error.h"
#include "client/typed_client.h"
#include "client/value_text.h"
#include "i18n/i18n.h"
#include "tests/support/fake_doer.h"
#include "tests/support/fake_service.h"

namespace tavro::client {
namespace {

using testing::FakeDoer;
using testing::FakeService;
using testing::RecordedRequest;
using testing::Reply;

// Hands out one doer and remembers the time-out it was asked for.
struct RecordingMaker {
  // The one doer handed to every client built from this maker, so tests can compare it by pointer
  // with the client's doer and read the requests it was sent.
  std::shared_ptr<FakeDoer> doer = std::make_shared<FakeDoer>();
  // Stays empty until a client asks the maker for a doer, and then holds the time-out it asked
  // for.
  std::optional<std::chrono::milliseconds> timeout;

  HTTPClientMaker Maker() {
    // Captures this, so the RecordingMaker must outlive any client made from the returned maker.
    return [this](std::chrono::milliseconds t) {
      timeout = t;
      return doer;
    };
  }
};

// Keeps the interface language from leaking into other tests.
class LangGuard {
 public:
  explicit LangGuard(std::string_view lang) { i18n::Use(lang); }
  // Returns to en rather than to the language in use before, so the tests assume en as the
  // starting language.
  ~LangGuard() { i18n::Use("en"); }
};

Context Bg() { return Context::Background(); }

// --- the typed client ------------------------------------------------------

TEST(TypedBase, DropsTrailingSlashesAndOneFinalV1) {
  // Trailing slashes go first, then one final /v1 segment. So /v1/v1// keeps its first /v1, xv1
  // and v10 are not that segment and stay, and /v1 alone leaves nothing.
  struct Case {
    const char* server;
    const char* base;
  } cases[] = {
      {"https://h.example/v1/", "https://h.example"},
      {"https://h.example/v1", "https://h.example"},
      {"https://h.example/api/v1", "https://h.example/api"},
      {"https://h.example", "https://h.example"},
      {"https://h.example///", "https://h.example"},
      {"https://h.example/v1/v1//", "https://h.example/v1"},
      {"https://h.example/xv1", "https://h.example/xv1"},
      {"https://h.example/v10", "https://h.example/v10"},
      {"/v1", ""},
      {"v1", "v1"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TypedBase(c.server), c.base) << c.server;
}

// Runs the request editor made by ServiceHeaders over a request seeded with `start` and returns
// the edited request. An error status from the editor fails the test, but the request is still
// returned.
http::Request EditedRequest(std::string token, http::Headers start = {}) {
  http::Request req;
  req.headers = std::move(start);
  auto st = ServiceHeaders(std::move(token))(Bg(), req);
  EXPECT_TRUE(st);
  return req;
}

TEST(ServiceHeaders, SetsTokenAcceptAndLanguageReplacingOldValues) {
  http::Headers start;
  start.Add("Accept", "text/html");
  start.Add("Accept", "text/plain");
  start.Add("Authorization", "Basic old");
  http::Request req = EditedRequest("tok", start);
  EXPECT_EQ(req.headers.Get("Authorization"), "Bearer tok");
  EXPECT_EQ(req.headers.Get("Accept"), "application/json");
  EXPECT_EQ(req.headers.Get("Accept-Language"), "en");
  std::size_t accepts = 0;
  // Counting fields, rather than reading one, shows that both earlier Accept values gave way to a
  // single one.
  for (const auto& [name, value] : req.headers.Fields()) accepts += name == "Accept";
  EXPECT_EQ(accepts, 1u);
}

TEST(ServiceHeaders, EmptyTokenSendsNoAuthorization) {
  http::Request req = EditedRequest("");
  EXPECT_FALSE(req.headers.Has("Authorization"));
  EXPECT_EQ(req.headers.Get("Accept"), "application/json");
}

TEST(ServiceHeaders, LanguageIsReadWhenTheRequestIsBuilt) {
  // The editor is built once, outside the guard, and the language header follows whatever language
  // is in use at each call: tr inside the block and en after it.
  auto edit = ServiceHeaders("tok");
  http::Request req;
  {
    LangGuard tr("tr");
    ASSERT_TRUE(edit(Bg(), req));
    EXPECT_EQ(req.headers.Get("Accept-Language"), "tr");
  }
  ASSERT_TRUE(edit(Bg(), req));
  EXPECT_EQ(req.headers.Get("Accept-Language"), "en");
}

TEST(API, HasItsOwnThirtySecondClientAndTheEditor) {
  RecordingMaker maker;
  auto c = API("https://h.example/api/v1/", "tok", maker.Maker());
  ASSERT_TRUE(c) << c.error().Text();
  // API asks its maker for a doer with a thirty-second time-out.
  EXPECT_EQ(maker.timeout, std::chrono::seconds(30));
  // The stored server is the base with /v1 removed and one slash added, and the generated call
  // puts v1 back, giving /api/v1/cli.
  EXPECT_EQ(c->ClientInterface->Server, "https://h.example/api/");
  EXPECT_EQ(c->ClientInterface->Doer, maker.doer);

  auto r = c->WsCliConfigWithResponse(Bg());
  ASSERT_TRUE(r) << r.error().Text();
  ASSERT_EQ(maker.doer->sent.size(), 1u);
  const http::Request& sent = maker.doer->sent[0];
  EXPECT_EQ(sent.url, "https://h.example/api/v1/cli");
  EXPECT_EQ(sent.headers.Get("Authorization"), "Bearer tok");
}

TEST(API, TypedCallsReachTheConfiguredV1) {
  FakeService svc;
  svc.Fallback([](const RecordedRequest&) { return Reply::Json(200, "{}"); });
  // With or without /v1/ in the given address, the call reaches /v1/cli, so the address may be
  // written either way.
  for (std::string server : {svc.URL() + "/v1/", svc.URL()}) {
    svc.ClearRequests();
    auto c = API(server, "");
    ASSERT_TRUE(c) << c.error().Text();
    // The guard lives for one pass of the loop, so each request is built while tr is in use and en
    // returns afterwards.
    LangGuard tr("tr");
    ASSERT_TRUE(c->WsCliConfigWithResponse(Bg()));
    auto reqs = svc.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].path, "/v1/cli") << server;
    EXPECT_FALSE(reqs[0].Header("Authorization"));
    EXPECT_EQ(reqs[0].Header("Accept"), "application/json");
    EXPECT_EQ(reqs[0].Header("Accept-Language"), "tr");
  }
}

// --- the service error ---------------------------------------------------

TEST(ValueText, PrintsEveryKindOfValue) {
  using json::Value;
  // Numbers print with the fewest digits that read back. They stay plain while the decimal
  // exponent lies from -4 to 5 and otherwise take exponent form with at least two exponent digits:
  // 123456 stays plain, 1000000 becomes 1e+06 and 0.00001 becomes 1e-05. Arrays are
  // space-separated in brackets, and objects print as map[key:value ...] with keys in byte order,
  // so B comes before a.
  struct Case {
    Value v;
    const char* text;
  } cases[] = {
      {Value(), "<nil>"},
      {Value(true), "true"},
      {Value(false), "false"},
      {Value("raw text: [x]"), "raw text: [x]"},
      {Value(""), ""},
      {Value(3), "3"},
      {Value(-3), "-3"},
      {Value(1.5), "1.5"},
      {Value(0.1), "0.1"},
      {Value(123456), "123456"},
      {Value(1000000), "1e+06"},
      {Value(1234567.0), "1.234567e+06"},
      {Value(0.0001), "0.0001"},
      {Value(0.00001), "1e-05"},
      {Value(1.5e-7), "1.5e-07"},
      {Value(1e21), "1e+21"},
      // Exact integers beyond 2^53 print as the double they round to.
      {Value(std::int64_t{9007199254740993}), "9.007199254740992e+15"},
      {Value(std::uint64_t{18446744073709551615u}), "1.8446744073709552e+19"},
      {Value(Value::Array{}), "[]"},
      {Value(Value::Array{"a", "b"}), "[a b]"},
      {Value(Value::Array{Value(), 1, Value(Value::Array{true})}), "[<nil> 1 [true]]"},
      {Value(Value::Object{}), "map[]"},
      {Value(Value::Object{{"z", 1}, {"B", "x"}, {"a", Value::Array{"p", "q"}}}),
       "map[B:x a:[p q] z:1]"},
      {Value(Value::Array{Value(Value::Object{{"k", Value()}})}), "[map[k:<nil>]]"},
  };
  for (const auto& c : cases) EXPECT_EQ(ValueText(c.v), c.text) << c.text;
}

TEST(ServiceError, TextFromAnswers) {
  // The code form lists data members one per line, indented two spaces and in byte order of their
  // keys, with each value printed as ValueText prints it. Without a code, a status that has no
  // standard reason phrase, such as 599, leaves just the number and a space.
  struct Case {
    int status;
    const char* body;
    const char* text;
  } cases[] = {
      {422, R"({"code":"invalid_input","message":"Invalid request","data":{"title":"required","b":1}})",
       "422 invalid_input: Invalid request\n  b: 1\n  title: required"},
      {404, R"({"code":"not_found","message":"Record not found"})", "404 not_found: Record not found"},
      {404, R"({"code":"not_found","message":"Record not found","data":{}})",
       "404 not_found: Record not found"},
      {409, R"({"code":"c","message":"m","data":{"n":null,"t":true,"big":1000000,"f":1.5,)"
            R"("l":["a",2,null],"o":{"z":[],"a":{}},"Up":"x"}})",
       "409 c: m\n  Up: x\n  big: 1e+06\n  f: 1.5\n  l: [a 2 <nil>]\n  n: <nil>\n  o: map[a:map[] "
       "z:[]]\n  t: true"},
      // Without a code only the status and its reason phrase are shown.
      {401, R"({"message":"token expired","data":{"a":1}})", "401 Unauthorized"},
      {500, "", "500 Internal Server Error"},
      {502, "<html>Bad Gateway</html>", "502 Bad Gateway"},
      {404, "null", "404 Not Found"},
      {400, R"(["code","x"])", "400 Bad Request"},
      {599, R"({"message":"odd"})", "599 "},
      {418, "{}", "418 I'm a teapot"},
      // A code with an empty message still takes the long form.
      {403, R"({"code":"forbidden"})", "403 forbidden: "},
  };
  for (const auto& c : cases) {
    tavro::Error err = ErrorFromAnswer(c.status, c.body);
    EXPECT_EQ(err.Text(), c.text) << c.body;
    // As finds the ServiceError under the general error, and the ServiceError's own Text is the
    // same line, so either may be printed.
    const ServiceError* se = err.As<ServiceError>();
    ASSERT_NE(se, nullptr);
    EXPECT_EQ(se->Status, c.status);
    EXPECT_EQ(se->Text(), c.text);
  }
}

TEST(ServiceError, DecodingIsLenient) {
  // Member names match whatever their case and extra members are ignored. A truncated object gives
  // nothing, not even the code read before the cut.
  struct Case {
    const char* body;
    const char* code;
    const char* message;
    bool has_data;
  } cases[] = {
      {R"({"CODE":"c","Message":"m","DATA":{"k":1},"extra":[1]})", "c", "m", true},
      // A member of the wrong type is passed over; the others still count.
      {R"({"code":5,"message":"m","data":"x"})", "", "m", false},
      {R"({"code":"c","message":{"x":1},"data":[1]})", "c", "", false},
      // The last of repeated members wins; null leaves the text alone.
      {R"({"code":"a","code":"b","message":"m","message":null})", "b", "m", false},
      {R"({"data":{"a":1},"data":null})", "", "", false},
      {"not json", "", "", false},
      {R"({"code":"c")", "", "", false},
  };
  for (const auto& c : cases) {
    ServiceError e;
    DecodeServiceError(c.body, e);
    EXPECT_EQ(e.Code, c.code) << c.body;
    EXPECT_EQ(e.Message, c.message) << c.body;
    // A data:null after a data object leaves no data, while two data objects merge, as the next
    // test shows.
    EXPECT_EQ(e.Data.filled(), c.has_data) << c.body;
  }
}

TEST(ServiceError, RepeatedDataAddsUp) {
  ServiceError e;
  // Both data members count because names match without regard to case. They merge member by
  // member with the later value winning, so b ends as 3 while a and c both stay, and the missing
  // message still leaves the colon and space.
  DecodeServiceError(R"({"code":"c","data":{"a":1,"b":2},"Data":{"b":3,"c":4}})", e);
  e.Status = 400;
  EXPECT_EQ(e.Text(), "400 c: \n  a: 1\n  b: 3\n  c: 4");
}

TEST(ServiceError, FoundThroughWrapping) {
  // Wrap puts its context and a colon before the inner text, and As still reaches the ServiceError
  // beneath it.
  tavro::Error err = Wrap("loading item", ErrorFromAnswer(404, R"({"code":"not_found"})"));
  const ServiceError* se = err.As<ServiceError>();
  ASSERT_NE(se, nullptr);
  EXPECT_EQ(se->Status, 404);
  EXPECT_EQ(se->Code, "not_found");
  EXPECT_EQ(err.Text(), "loading item: 404 not_found: ");
}

// --- Check -------------------------------------------------------------------

api::PmItemResponse Answer(int status, std::string body) {
  // Builds a typed answer by hand with only the status and raw body set, so Check can be tried
  // without any transport or decoding.
  api::PmItemResponse r;
  auto head = std::make_shared<http::Response>();
  head->status = status;
  r.HTTPResponse = head;
  r.Body = std::move(body);
  return r;
}

TEST(Check, SuccessIsAnyTwoHundredStatus) {
  // 199 and 300 fail in the next test, so the success range is exactly 200 to 299.
  for (int status : {200, 201, 204, 299}) {
    // The typed record is not asked for: a body that decoded to nothing passes.
    Result<api::PmItemResponse> r = Answer(status, "not json");
    EXPECT_TRUE(Check(r)) << status;
  }
}

TEST(Check, OtherStatusesAreTheServiceError) {
  // Every status outside 2xx, 1xx included, becomes a ServiceError built from the body. 199 has no
  // reason phrase and prints as the number and a space.
  struct Case {
    int status;
    const char* body;
    const char* text;
  } cases[] = {
      {199, "", "199 "},
      {300, "", "300 Multiple Choices"},
      {404, R"({"code":"not_found","message":"Record not found"})", "404 not_found: Record not found"},
      {502, "<html></html>", "502 Bad Gateway"},
      {500, "", "500 Internal Server Error"},
  };
  for (const auto& c : cases) {
    Result<api::PmItemResponse> r = Answer(c.status, c.body);
    auto st = Check(r);
    ASSERT_FALSE(st) << c.status;
    EXPECT_EQ(st.error().Text(), c.text);
    ASSERT_NE(st.error().As<ServiceError>(), nullptr);
    EXPECT_EQ(st.error().As<ServiceError>()->Status, c.status);
  }
}

TEST(Check, CallFailuresComeBackUnchanged) {
  const tavro::Error refused("Get \"http://127.0.0.1:1/v1/cli\": connection refused");
  Result<api::PmItemResponse> r = std::unexpected(refused);
  // A failed call is not turned into a ServiceError: Is matches the very error that went in, and
  // As finds no ServiceError.
  auto st = Check(r);
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().Is(refused));
  EXPECT_EQ(st.error().As<ServiceError>(), nullptr);
}

TEST(Check, JudgesRealTypedAnswers) {
  FakeService svc;
  // The 404 body carries an extra null timestamp and the 502 body is HTML. Check still turns both
  // into the service error, and the 200 passes.
  svc.On("GET", "/v1/ws/acme/items/ABC-1",
         Reply::Json(404, R"({"code":"not_found","message":"Record not found","timestamp":null})"));
  svc.On("GET", "/v1/ws/acme/items/ABC-2", Reply{.status = 502, .body = "<html>proxy</html>"});
  svc.On("GET", "/v1/ws/acme/items/ABC-3", Reply::Json(200, R"({"code":"ABC-3"})"));
  auto c = API(svc.URL() + "/v1", "tok");
  ASSERT_TRUE(c);

  auto missing = Check(c->PmItemWithResponse(Bg(), "acme", "ABC-1"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Text(), "404 not_found: Record not found");
  auto proxy = Check(c->PmItemWithResponse(Bg(), "acme", "ABC-2"));
  ASSERT_FALSE(proxy);
  EXPECT_EQ(proxy.error().Text(), "502 Bad Gateway");
  EXPECT_TRUE(Check(c->PmItemWithResponse(Bg(), "acme", "ABC-3")));
}

// An error answer is the service's error whatever the typed error record
// could hold: data values of every kind, and bodies the record refuses
// outright. A success that does not decode stays the decoding failure.
TEST(Check, ErrorAnswersOfAnyShapeAreTheServiceError) {
  // A huge integer prints as the double it rounds to, and 2.5E+21 prints as 2.5e+21. A timestamp
  // in text form or a numeric code is refused by the typed record, yet the service error is still
  // made from the body, and the numeric code gives the short form.
  struct Case {
    int status;
    const char* body;
    const char* text;
  } cases[] = {
      {422, R"({"code":"invalid_input","message":"Bad claim","data":{"host":"required","a":1}})",
       "422 invalid_input: Bad claim\n  a: 1\n  host: required"},
      {400,
       R"({"code":"bad","message":"Numbers","data":{"big":1000000,"i":-3,"f":1.5,"tiny":0.000015,)"
       R"("small":0.0001,"huge":12345678901234567890,"e":2.5E+21,"mid":123456}})",
       "400 bad: Numbers\n  big: 1e+06\n  e: 2.5e+21\n  f: 1.5\n  huge: 1.2345678901234567e+19\n"
       "  i: -3\n  mid: 123456\n  small: 0.0001\n  tiny: 1.5e-05"},
      {409, R"({"code":"conflict","message":"Flags","data":{"yes":true,"no":false,"none":null}})",
       "409 conflict: Flags\n  no: false\n  none: <nil>\n  yes: true"},
      {422,
       R"({"code":"invalid_input","message":"Nested","data":{"l":["a",2,null,[true]],)"
       R"("o":{"z":1,"B":"x","a":[]},"e":{},"t":"plain"}})",
       "422 invalid_input: Nested\n  e: map[]\n  l: [a 2 <nil> [true]]\n  o: map[B:x a:[] z:1]\n"
       "  t: plain"},
      // Bodies that the typed record refuses for other reasons.
      {500, R"({"code":"internal","message":"x","timestamp":"2024-05-01 10:00:00"})",
       "500 internal: x"},
      {422, R"({"code":5,"message":"m"})", "422 Unprocessable Entity"},
      {400, "[]", "400 Bad Request"},
      {404, "", "404 Not Found"},
      {403, "<html>", "403 Forbidden"},
  };
  FakeService svc;
  auto c = API(svc.URL() + "/v1", "tok");
  ASSERT_TRUE(c);
  for (const auto& tc : cases) {
    // Captures tc by reference and is replaced before each call, so every request is answered with
    // the current case.
    svc.Fallback([&](const RecordedRequest&) { return Reply::Json(tc.status, tc.body); });
    auto st = Check(c->PmItemWithResponse(Bg(), "acme", "ABC-1"));
    ASSERT_FALSE(st) << tc.body;
    EXPECT_EQ(st.error().Text(), tc.text);
    const ServiceError* se = st.error().As<ServiceError>();
    ASSERT_NE(se, nullptr) << tc.body;
    EXPECT_EQ(se->Status, tc.status);
  }

  // A 2xx whose body the typed record cannot take is left as that decoding failure, not turned
  // into a ServiceError.
  svc.Fallback([](const RecordedRequest&) { return Reply::Json(200, R"({"id":"12"})"); });
  auto broken = Check(c->PmItemWithResponse(Bg(), "acme", "ABC-1"));
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().Text().starts_with("json: cannot unmarshal")) << broken.error().Text();
  EXPECT_EQ(broken.error().As<ServiceError>(), nullptr);
}

// --- the plain client ----------------------------------------------------

TEST(New, KeepsTheAddressLessTrailingSlashes) {
  RecordingMaker maker;
  Client c = New("https://h.example/v1//", "tok", maker.Maker());
  // Unlike TypedBase, New trims only trailing slashes and keeps /v1, so the plain client's paths
  // are written without it.
  EXPECT_EQ(c.BaseURL, "https://h.example/v1");
  EXPECT_EQ(c.Token, "tok");
  EXPECT_EQ(c.HTTP, maker.doer);
  EXPECT_EQ(maker.timeout, std::chrono::seconds(30));
  // MCPEndpoint is the kept base with /mcp appended.
  EXPECT_EQ(c.MCPEndpoint(), "https://h.example/v1/mcp");
}

TEST(PlainClient, AddressesUnderTheConfiguredServer) {
  FakeService svc;
  svc.Fallback([](const RecordedRequest&) {
    return Reply::Json(200, R"({"name":"tavro-api","version":"1.2.3","runEnv":"prod"})");
  });
  // The plain client's paths land under whatever prefix the address carried, with or without a
  // trailing slash.
  struct Case {
    std::string server;
    const char* prefix;
  } cases[] = {
      {svc.URL() + "/v1/", "/v1"},
      {svc.URL() + "/v1", "/v1"},
      {svc.URL() + "/", ""},
      {svc.URL(), ""},
  };
  for (const auto& c : cases) {
    svc.ClearRequests();
    Client pc = New(c.server, "");
    ASSERT_TRUE(pc.ServerVersion(Bg()));
    // The callback returns an empty, successful status, so only the addressing is checked here.
    ASSERT_TRUE(pc.OpenAPI(Bg(), [](std::string_view) -> Status { return {}; }));
    auto reqs = svc.Requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, std::string(c.prefix) + "/system/version") << c.server;
    EXPECT_EQ(reqs[1].path, std::string(c.prefix) + "/openapi.json") << c.server;
    EXPECT_EQ(pc.MCPEndpoint(), svc.URL() + c.prefix + "/mcp");
  }
}

TEST(PlainClient, SendsTheServiceHeaders) {
  FakeService svc;
  svc.Fallback([](const RecordedRequest&) { return Reply::Json(200, "{}"); });
  LangGuard tr("tr");

  // A call with no body sends no Content-Type and an empty body, and an empty token sends no
  // Authorization.
  ASSERT_TRUE(New(svc.URL() + "/v1", "").Do(Bg(), "GET", "/x"));
  ASSERT_TRUE(New(svc.URL() + "/v1", "tok").Do(Bg(), "POST", "/y",
                                                 EncodeBody(json::Value::Object{{"b", 1}, {"a", "<"}})));
  auto reqs = svc.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_FALSE(reqs[0].Header("Authorization"));
  EXPECT_FALSE(reqs[0].Header("Content-Type"));
  EXPECT_EQ(reqs[0].Header("Accept"), "application/json");
  EXPECT_EQ(reqs[0].Header("Accept-Language"), "tr");
  EXPECT_EQ(reqs[0].body, "");

  EXPECT_EQ(reqs[1].method, "POST");
  EXPECT_EQ(reqs[1].path, "/v1/y");
  EXPECT_EQ(reqs[1].Header("Authorization"), "Bearer tok");
  EXPECT_EQ(reqs[1].Header("Content-Type"), "application/json");
  EXPECT_EQ(reqs[1].body, R"({"a":"\u003c","b":1})");
}

TEST(PlainClient, PathIsAppendedUnchanged) {
  RecordingMaker maker;
  Client c = New("https://h.example/v1", "", maker.Maker());
  // The path is joined to the base as given: no slash is added before x?y=1, and the double slash
  // in //z is kept.
  ASSERT_TRUE(c.Do(Bg(), "GET", "x?y=1"));
  ASSERT_TRUE(c.Do(Bg(), "GET", "//z"));
  ASSERT_EQ(maker.doer->sent.size(), 2u);
  EXPECT_EQ(maker.doer->sent[0].url, "https://h.example/v1x?y=1");
  EXPECT_EQ(maker.doer->sent[1].url, "https://h.example/v1//z");
}

TEST(PlainClient, DecodesTheServerVersion) {
  // Member names match without regard to case, unknown members are ignored, and null or an absent
  // member leaves the field empty.
  struct Case {
    const char* body;
    Version want;
  } cases[] = {
      {R"({"name":"tavro-api","version":"1.2.3","runEnv":"prod"})", {"tavro-api", "1.2.3", "prod"}},
      {R"({"NAME":"n","Version":"v","runenv":"dev","extra":[1,2]})", {"n", "v", "dev"}},
      {R"({"name":"n","version":null})", {"n", "", ""}},
  };
  for (const auto& c : cases) {
    RecordingMaker maker;
    maker.doer->body = c.body;
    auto v = New("https://h.example/v1", "", maker.Maker()).ServerVersion(Bg());
    ASSERT_TRUE(v) << c.body << ": " << v.error().Text();
    EXPECT_EQ(v->Name, c.want.Name);
    EXPECT_EQ(v->Version, c.want.Version);
    EXPECT_EQ(v->RunEnv, c.want.RunEnv);
  }
}

TEST(PlainClient, Failures) {
  // An empty or whitespace-only success body fails as EOF, and a body that is not the expected
  // JSON fails with whatever text the decoder gives.
  struct Case {
    const char* name;
    int status;
    const char* body;
    const char* text;  // nullptr: any decoding failure
  } cases[] = {
      {"service error", 404, R"({"code":"not_found","message":"nope"})", "404 not_found: nope"},
      {"error page", 503, "<html/>", "503 Service Unavailable"},
      {"empty success", 200, "", "EOF"},
      {"blank success", 200, " \r\n\t", "EOF"},
      {"wrong member type", 200, R"({"name":5})", nullptr},
      {"not json", 200, "<html/>", nullptr},
  };
  for (const auto& c : cases) {
    RecordingMaker maker;
    maker.doer->status = c.status;
    maker.doer->body = c.body;
    auto v = New("https://h.example/v1", "", maker.Maker()).ServerVersion(Bg());
    ASSERT_FALSE(v) << c.name;
    if (c.text) {
      EXPECT_EQ(v.error().Text(), c.text) << c.name;
    }
    // The failure is a ServiceError exactly when the status is 300 or more; decoding failures of a
    // 200 are not.
    EXPECT_EQ(v.error().As<ServiceError>() != nullptr, c.status >= 300) << c.name;
  }
}

TEST(PlainClient, SuccessWithoutAResultLeavesTheBodyUnread) {
  RecordingMaker maker;
  maker.doer->status = 204;
  maker.doer->body = "not json";
  // A 204 whose body is not JSON still succeeds, since Do without a result does not decode the
  // answer.
  EXPECT_TRUE(New("https://h.example", "", maker.Maker()).Do(Bg(), "DELETE", "/x"));
}

TEST(PlainClient, NothingIsSentWhenTheRequestCannotBeMade) {
  RecordingMaker maker;
  // The port is not a number, so the URL cannot be parsed, and the error quotes the base and path
  // joined.
  Client bad_address = New("http://h.example:port", "", maker.Maker());
  auto st = bad_address.Do(Bg(), "GET", "/x");
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().Text().starts_with("parse \"http://h.example:port/x\"")) << st.error().Text();

  Client c = New("https://h.example", "", maker.Maker());
  // NaN has no JSON form, so encoding fails and Do fails with it. Neither this call nor the one
  // above reaches the doer.
  auto unencodable = c.Do(Bg(), "POST", "/x", EncodeBody(json::Value(std::nan(""))));
  EXPECT_FALSE(unencodable);
  EXPECT_TRUE(maker.doer->sent.empty());
}

TEST(PlainClient, TransportFailuresComeBackUnchanged) {
  RecordingMaker maker;
  const tavro::Error refused("Get \"https://h.example/system/version\": connection refused");
  // The doer's failure comes back through ServerVersion as the same error, matched by Is.
  maker.doer->fail = refused;
  auto v = New("https://h.example", "", maker.Maker()).ServerVersion(Bg());
  ASSERT_FALSE(v);
  EXPECT_TRUE(v.error().Is(refused));
}

}  // namespace
}  // namespace tavro::client
