// Typed answers by status and content type: which field a response fills,
// when decoding fails the call, and what the accessors give. The answers
// come from a real loopback service through the programs' HTTP client.
#include <gtest/gtest.h>

#include <functional>

#include "api/gen/client.h"
#include "api/gen/core.h"
#include "http/curl_doer.h"
#include "tests/support/fake_service.h"
#include "tests/support/raw_server.h"

namespace tavro::api {
namespace {

using testing::FakeService;
using testing::RecordedRequest;
using testing::Reply;

// A minimal Item body, used both as a success answer and as a well-formed body sent with
// undeclared statuses.
constexpr const char* kItem = R"({"code":"ABC-12","id":12,"title":"Fix login"})";
// An error record whose RFC 3339 timestamp DecodedRecordsHoldTheBody expects to decode as
// 2024-05-01 10:00:00.
constexpr const char* kError =
    R"({"code":"not_found","message":"Record not found","timestamp":"2024-05-01T10:00:00Z"})";

// An answer with `content_type` as its only header, none when empty.
Reply Answer(int status, std::string content_type, std::string body) {
  Reply r;
  r.status = status;
  // An empty `content_type` adds no header at all, which the 204 rows rely on.
  if (!content_type.empty()) r.headers.emplace_back("Content-Type", std::move(content_type));
  r.body = std::move(body);
  return r;
}

// What a typed call gave, in a form one table can compare.
struct Outcome {
  // Set only when the call failed; every other member then keeps its default.
  std::optional<std::string> error;
  std::string filled;  // names of the typed fields set, comma-separated
  int status_code = 0;
  std::string status;
  std::string content_type;
  std::string body;
  bool has_http_response = false;
};

// Tests each typed member for truthiness and joins the names of the set ones in a fixed order. For
// example, a decoded 404 gives "JSON404" and nothing set gives "". The requires checks skip
// JSON200, JSON201 and JSON401 on response types that lack them. The other six members are read
// unconditionally, so every type passed here must have them.
template <class R>
std::string FilledFields(const R& r) {
  std::string out;
  auto note = [&](const char* name, const auto& field) {
    if (!field) return;
    if (!out.empty()) out += ',';
    out += name;
  };
  if constexpr (requires { r.JSON200; }) note("JSON200", r.JSON200);
  if constexpr (requires { r.JSON201; }) note("JSON201", r.JSON201);
  note("JSON400", r.JSON400);
  if constexpr (requires { r.JSON401; }) note("JSON401", r.JSON401);
  note("JSON403", r.JSON403);
  note("JSON404", r.JSON404);
  note("JSON409", r.JSON409);
  note("JSON422", r.JSON422);
  note("JSON500", r.JSON500);
  return out;
}

// The sign-in's two operations declare no 401 at all.
template <class R>
constexpr bool kHas401 = requires(const R& r) {
  r.JSON401;
  r.GetJSON401();
};
static_assert(!kHas401<WsCliConfigResponse> && !kHas401<WsCliTokenResponse>);
static_assert(kHas401<WsGetResponse> && kHas401<WsTokenRevokeResponse>);

// On a failed call only the error text is kept. Otherwise each head accessor and the body are
// copied, whether or not a typed field was filled.
template <class R>
Outcome Summarize(const Result<R>& r) {
  Outcome o;
  if (!r) {
    o.error = r.error().Text();
    return o;
  }
  o.filled = FilledFields(*r);
  o.status_code = r->StatusCode();
  o.status = r->Status();
  o.content_type = r->ContentType();
  o.body = r->GetBody();
  o.has_http_response = r->HTTPResponse != nullptr;
  return o;
}

using Call = std::function<Outcome(const ClientWithResponses&, const Context&)>;

// The calls are named objects so that table rows can hold pointers to them. They live for the
// whole program, so the pointers stay valid.
const Call kPmItem = [](const ClientWithResponses& c, const Context& ctx) {
  return Summarize(c.PmItemWithResponse(ctx, "acme", "ABC-12"));
};
const Call kPmItemCreate = [](const ClientWithResponses& c, const Context& ctx) {
  ItemIn in;
  in.Title = "Fix login";
  return Summarize(c.PmItemCreateWithResponse(ctx, "acme", 4, nullptr, in));
};
const Call kWsCliConfig = [](const ClientWithResponses& c, const Context& ctx) {
  return Summarize(c.WsCliConfigWithResponse(ctx));
};
const Call kWsCliToken = [](const ClientWithResponses& c, const Context& ctx) {
  return Summarize(c.WsCliTokenWithResponse(ctx, {.Code = "c", .Verifier = "v"}));
};
const Call kPmAgentRunSteps = [](const ClientWithResponses& c, const Context& ctx) {
  return Summarize(c.PmAgentRunStepsWithResponse(ctx, "acme", 7, {}));
};
const Call kWsTokenRevoke = [](const ClientWithResponses& c, const Context& ctx) {
  return Summarize(c.WsTokenRevokeWithResponse(ctx, "acme", 42));
};

// Unlike TypedOps, SetUp installs no fallback; each test or Run call installs its own answer.
class TypedResponses : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = NewClientWithResponses(svc.URL(),
                                    {WithHTTPClient(http::NewHTTPClient(std::chrono::seconds(10)))});
    ASSERT_TRUE(c) << c.error().Text();
    client = std::move(*c);
  }

  // Installs a copy of `reply`, captured by value, as the answer to every request, then makes the
  // call. Each Run replaces the previous answer.
  Outcome Run(const Call& call, Reply reply) {
    svc.Fallback([reply](const RecordedRequest&) { return reply; });
    return call(client, ctx);
  }

  FakeService svc;
  ClientWithResponses client;
  Context ctx = Context::Background();
};

struct MatrixCase {
  const char* name;
  const Call* call;
  Reply reply;
  const char* filled;  // "" for no typed field
  bool fails = false;  // no record, only the decoder's error
};

std::vector<MatrixCase> MatrixCases() {
  // A media type with parameters, or of the form application/problem+json, still fills the
  // matching field. "application/JSON" in capitals, text bodies, statuses the operation does not
  // declare, and 204 fill nothing but still succeed. An empty body, a non-JSON body, a wrong
  // member type, a bad timestamp or an array where a record belongs fails the call. A null
  // timestamp or a record missing members still fills its field.
  std::vector<MatrixCase> cases = {
      {"SuccessWithCharset", &kPmItem, Answer(200, "application/json; charset=utf-8", kItem),
       "JSON200"},
      {"Success201", &kWsCliToken, Answer(201, "application/json", R"({"token":"t"})"), "JSON201"},
      {"ProblemJSON", &kPmItem, Answer(404, "application/problem+json", kError), "JSON404"},
      {"JSONInCapitals", &kPmItem, Answer(200, "application/JSON", kItem), ""},
      {"TextPlain", &kPmItem, Answer(500, "text/plain", "boom"), ""},
      {"AnotherSuccessThanDeclared", &kPmItemCreate, Answer(200, "application/json", kItem), ""},
      {"DeclaredStatusOfAnotherOperation", &kPmItem, Answer(201, "application/json", kItem), ""},
      {"StepsNoContent", &kPmAgentRunSteps, Answer(204, "", ""), ""},
      {"RevokeNoContent", &kWsTokenRevoke, Answer(204, "", ""), ""},
      {"CliConfig401NotDeclared", &kWsCliConfig, Answer(401, "application/json", kError), ""},
      {"CliToken401NotDeclared", &kWsCliToken, Answer(401, "application/json", kError), ""},
      {"CliConfig403Declared", &kWsCliConfig, Answer(403, "application/json", kError), "JSON403"},
      {"Undeclared429", &kPmItem, Answer(429, "application/json", kError), ""},
      {"Undeclared502", &kPmItem, Answer(502, "application/json", kError), ""},
      {"Undeclared503", &kPmItem, Answer(503, "text/html", "<h1>down</h1>"), ""},
      {"EmptySuccessBody", &kPmItem, Answer(200, "application/json", ""), "", true},
      {"EmptyErrorBody", &kPmItem, Answer(404, "application/json", ""), "", true},
      {"NotJSONAtAll", &kPmItem, Answer(200, "application/json", "<html></html>"), "", true},
      {"WrongMemberType", &kPmItem, Answer(200, "application/json", R"({"id":"12"})"), "", true},
      {"ErrorTimestampNotRFC3339", &kPmItem,
       Answer(500, "application/json",
              R"({"code":"internal","message":"x","timestamp":"2024-05-01 10:00:00"})"),
       "", true},
      {"ErrorTimestampNull", &kPmItem,
       Answer(422, "application/json", R"({"code":"invalid_input","timestamp":null})"),
       "JSON422"},
      {"ErrorWithoutRequiredMembers", &kPmItem, Answer(409, "application/json", "{}"), "JSON409"},
      {"ErrorOfWrongShape", &kPmItem, Answer(400, "application/json", "[]"), "", true},
  };
  // Every declared error status fills its own field, and only that one.
  for (auto [status, field] : {std::pair{400, "JSON400"}, {401, "JSON401"}, {403, "JSON403"},
                               {404, "JSON404"}, {409, "JSON409"}, {422, "JSON422"},
                               {500, "JSON500"}})
    cases.push_back({field, &kPmItemCreate, Answer(status, "application/json", kError), field});
  return cases;
}

// Failing rows check only that an error exists and starts with "json: ". Every other row must keep
// the received status and body verbatim plus the HTTP response, so an answer that fills no field
// stays readable.
TEST_F(TypedResponses, StatusAndContentTypeMatrix) {
  for (const auto& tc : MatrixCases()) {
    SCOPED_TRACE(tc.name);
    Outcome o = Run(*tc.call, tc.reply);
    if (tc.fails) {
      ASSERT_TRUE(o.error.has_value()) << "filled " << o.filled;
      EXPECT_TRUE(o.error->starts_with("json: ")) << *o.error;
      continue;
    }
    ASSERT_FALSE(o.error.has_value()) << *o.error;
    EXPECT_EQ(o.filled, tc.filled);
    EXPECT_EQ(o.status_code, tc.reply.status);
    EXPECT_EQ(o.body, tc.reply.body);
    EXPECT_TRUE(o.has_http_response);
  }
}

// A body that does not decode stays with the failure only where it is read
// again: an answer that is not a success, the service's own error. A broken
// success, which can be megabytes, is not copied into its error.
TEST_F(TypedResponses, AFailedDecodeKeepsTheBodyOfAnErrorAnswerOnly) {
  // Truncated JSON, so every status in the table fails decoding.
  const std::string broken = R"({"code":)";
  const struct {
    int status;
    bool kept;
  } cases[] = {{404, true}, {500, true}, {200, false}};
  for (const auto& c : cases) {
    svc.Fallback([&](const RecordedRequest&) { return Answer(c.status, "application/json", broken); });
    auto r = client.PmItemWithResponse(ctx, "acme", "ABC-12");
    ASSERT_FALSE(r) << c.status;
    EXPECT_TRUE(r.error().Text().starts_with("json: ")) << r.error().Text();
    // As<UndecodedAnswer> returns the record attached to the error. The table expects it on 404
    // and 500 and null on 200.
    const auto* undecoded = r.error().As<UndecodedAnswer>();
    ASSERT_EQ(undecoded != nullptr, c.kept) << c.status;
    if (!undecoded) continue;
    EXPECT_EQ(undecoded->Status, c.status);
    EXPECT_EQ(undecoded->Body, broken);
  }
}

// Status() is the code with its reason phrase, e.g. "404 Not Found". ContentType() is the whole
// header value, parameters included.
TEST_F(TypedResponses, AccessorsReadTheHead) {
  Outcome o = Run(kPmItem, Answer(404, "application/problem+json", kError));
  EXPECT_EQ(o.status, "404 Not Found");
  EXPECT_EQ(o.status_code, 404);
  EXPECT_EQ(o.content_type, "application/problem+json");

  o = Run(kPmItem, Answer(429, "application/json; charset=utf-8", "{}"));
  EXPECT_EQ(o.status, "429 Too Many Requests");
  EXPECT_EQ(o.content_type, "application/json; charset=utf-8");
}

// The fake service labels every body; a raw answer can leave the label off.
TEST(TypedResponseRaw, NoContentTypeFillsNothing) {
  // RawServer sends these bytes as written, with no Content-Type. Valid JSON under status 200 then
  // fills nothing, and the call still succeeds.
  const std::string body = kItem;
  testing::RawServer raw("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nConnection: close\r\n\r\n" + body);
  auto c = NewClientWithResponses(raw.URL(),
                                  {WithHTTPClient(http::NewHTTPClient(std::chrono::seconds(10)))});
  ASSERT_TRUE(c) << c.error().Text();
  auto r = c->PmItemWithResponse(Context::Background(), "acme", "ABC-12");
  ASSERT_TRUE(r) << r.error().Text();
  EXPECT_FALSE(r->JSON200);
  EXPECT_EQ(FilledFields(*r), "");
  EXPECT_EQ(r->ContentType(), "");
  EXPECT_EQ(r->Status(), "200 OK");
  EXPECT_EQ(r->GetBody(), body);
}

TEST_F(TypedResponses, DecodedRecordsHoldTheBody) {
  svc.Fallback([](const RecordedRequest&) { return Answer(404, "application/json", kError); });
  auto r = client.PmItemWithResponse(ctx, "acme", "ABC-12");
  ASSERT_TRUE(r) << r.error().Text();
  ASSERT_TRUE(r->GetJSON404());
  EXPECT_EQ(r->GetJSON404()->Code, "not_found");
  EXPECT_EQ(r->GetJSON404()->Message, "Record not found");
  // The timestamp from kError decodes to a DateTime. The absent "data" member leaves Data empty,
  // and the raw body stays available next to the record.
  EXPECT_EQ(r->GetJSON404()->Timestamp, (DateTime{2024, 5, 1, 10, 0, 0}));
  EXPECT_FALSE(r->GetJSON404()->Data.has_value());
  EXPECT_EQ(r->GetBody(), kError);
}

// A literal null decodes to a default record: zero ids, empty strings, unfilled lists, absent
// optionals and a null Capture.
TEST_F(TypedResponses, NullSuccessBodyGivesAnEmptyRecord) {
  svc.Fallback([](const RecordedRequest&) { return Answer(200, "application/json", "null"); });
  auto r = client.PmItemWithResponse(ctx, "acme", "ABC-12");
  ASSERT_TRUE(r) << r.error().Text();
  ASSERT_TRUE(r->JSON200);
  EXPECT_EQ(r->JSON200->Id, 0);
  EXPECT_EQ(r->JSON200->Code, "");
  EXPECT_FALSE(r->JSON200->Labels.filled());
  EXPECT_FALSE(r->JSON200->OwnerId.has_value());
  EXPECT_TRUE(r->JSON200->Capture.is_null());
}

// Member names match regardless of letter case ("CODE" to Code, "ownerID" to OwnerId), also inside
// nested records. The unknown member and its nested contents are skipped without error.
TEST_F(TypedResponses, ExtraMembersAndOtherLetterCase) {
  svc.Fallback([](const RecordedRequest&) {
    return Answer(200, "application/json",
                  R"({"CODE":"ABC-12","Title":"Fix login","ownerID":7,"stateLabel":"Doing",)"
                  R"("unknown":{"deep":[1,{"x":null}]},"LABELS":[{"NAME":"bug","Id":3}]})");
  });
  auto r = client.PmItemWithResponse(ctx, "acme", "ABC-12");
  ASSERT_TRUE(r) << r.error().Text();
  ASSERT_TRUE(r->JSON200);
  const Item& item = *r->JSON200;
  EXPECT_EQ(item.Code, "ABC-12");
  EXPECT_EQ(item.Title, "Fix login");
  EXPECT_EQ(item.OwnerId, 7);
  EXPECT_EQ(item.StateLabel, "Doing");
  ASSERT_EQ(item.Labels.size(), 1u);
  EXPECT_EQ(item.Labels[0].Name, "bug");
  EXPECT_EQ(item.Labels[0].Id, 3);
}

TEST_F(TypedResponses, BodyReadFailingHalfway) {
  // The 64 KiB of leading spaces are valid JSON whitespace, so only the cut connection can fail
  // the call. The error comes from reading, which is why it lacks the "json: " prefix.
  Reply reply = Answer(200, "application/json", std::string(64 * 1024, ' ') + kItem);
  reply.close_mid_body = true;
  Outcome o = Run(kPmItem, reply);
  ASSERT_TRUE(o.error.has_value());
  EXPECT_FALSE(o.error->starts_with("json: ")) << *o.error;
}

// A default-constructed response has no HTTP response. Its accessors then give 0 and empty
// strings, and the typed fields stay unset.
TEST(TypedResponse, WithoutAnHTTPResponse) {
  PmItemResponse r;
  EXPECT_EQ(r.StatusCode(), 0);
  EXPECT_EQ(r.Status(), "");
  EXPECT_EQ(r.ContentType(), "");
  EXPECT_EQ(r.GetBody(), "");
  WsTokenRevokeResponse revoke;
  EXPECT_EQ(revoke.StatusCode(), 0);
  EXPECT_FALSE(revoke.GetJSON401());
}

// The parse functions on answers built by hand, for what the network
// cannot show: the body's close and the header's exact form.
class ScriptedBody : public http::BodyReader {
 public:
  // `closed` is owned by the caller and must outlive the reader.
  ScriptedBody(std::string data, bool fail_after_data, bool* closed)
      : data_(std::move(data)), fail_(fail_after_data), closed_(closed) {}
  // Hands out at most n bytes per call, then 0 at the end or a failure if asked. For example, 10
  // bytes read with n=4 give 4, 4, 2, then 0 or "unexpected EOF".
  Result<std::size_t> Read(char* buf, std::size_t n) override {
    if (pos_ == data_.size()) {
      if (fail_) return Fail("unexpected EOF");
      return 0;
    }
    n = std::min(n, data_.size() - pos_);
    std::copy_n(data_.data() + pos_, n, buf);
    pos_ += n;
    return n;
  }
  // Records the close through the pointer so a test can see that parsing released the body.
  void Close() override { *closed_ = true; }

 private:
  std::string data_;
  std::size_t pos_ = 0;
  bool fail_;
  bool* closed_;
};

// The status text is "<code> Whatever" so Status() can be seen echoing what was received rather
// than a standard phrase. Headers are added in the given order, duplicates kept.
http::Response HandBuilt(int status, std::vector<http::Headers::Field> headers, std::string body,
                         bool fail, bool* closed) {
  http::Response rsp;
  rsp.status = status;
  rsp.status_text = std::to_string(status) + " Whatever";
  for (auto& [k, v] : headers) rsp.headers.Add(k, v);
  rsp.body = std::make_unique<ScriptedBody>(std::move(body), fail, closed);
  return rsp;
}

// The read failure comes back with its own text, without the "json: " prefix, and the body is
// still closed.
TEST(ParseTypedResponse, ReadErrorIsReturnedUnchangedAndTheBodyClosed) {
  bool closed = false;
  auto r = ParsePmItemResponse(
      HandBuilt(200, {{"Content-Type", "application/json"}}, R"({"code":)", true, &closed));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Text(), "unexpected EOF");
  EXPECT_TRUE(closed);
}

// Only `closed` is checked: the body is released whether decoding succeeds or fails.
TEST(ParseTypedResponse, BodyClosedAfterDecodingToo) {
  for (const char* body : {kItem, "{bad"}) {
    SCOPED_TRACE(body);
    bool closed = false;
    auto r = ParsePmItemResponse(
        HandBuilt(200, {{"Content-Type", "application/json"}}, body, false, &closed));
    EXPECT_TRUE(closed);
  }
}

// Content-Type is found under any letter case of its name and the first value wins. In the second
// answer text/plain comes first, so JSON200 stays empty even though application/json follows.
TEST(ParseTypedResponse, ContentTypeIsTheFirstValueUnderAnyNameCase) {
  bool closed = false;
  auto r = ParsePmItemResponse(HandBuilt(
      200, {{"content-type", "application/json"}, {"Content-Type", "text/plain"}}, kItem, false,
      &closed));
  ASSERT_TRUE(r) << r.error().Text();
  EXPECT_EQ(r->ContentType(), "application/json");
  EXPECT_TRUE(r->JSON200);

  r = ParsePmItemResponse(HandBuilt(
      200, {{"CONTENT-TYPE", "text/plain"}, {"Content-Type", "application/json"}}, kItem, false,
      &closed));
  ASSERT_TRUE(r) << r.error().Text();
  EXPECT_EQ(r->ContentType(), "text/plain");
  EXPECT_FALSE(r->JSON200);
}

// A 204 with no header and no body parses cleanly, and Status() echoes the hand-built reason
// phrase.
TEST(ParseTypedResponse, StatusTextAsReceived) {
  bool closed = false;
  auto r = ParseWsTokenRevokeResponse(HandBuilt(204, {}, "", false, &closed));
  ASSERT_TRUE(r) << r.error().Text();
  EXPECT_EQ(r->Status(), "204 Whatever");
  EXPECT_EQ(r->StatusCode(), 204);
  EXPECT_EQ(r->GetBody(), "");
}

}  // namespace
}  // namespace tavro::api
