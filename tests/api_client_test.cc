/*
 * Tests the client runtime that generated members call: NewClient's setup options, Send's editor
 * order and error passing, and BuildRequest's path filling, escaping, server resolution, query
 * writing and bodies. The helpers below build requests the way generated members do and hand the
 * build's Result straight to Send. A FakeDoer, installed through WithHTTPClient, records each
 * request that reaches it and can return a chosen status or error. Each test checks either that
 * request or that nothing was sent at all.
 */
#include <gtest/gtest.h>

#include "api/gen/client.h"
#include "tests/support/fake_doer.h"

namespace tavro::api {
namespace {

using testing::FakeDoer;

// Puts the fake doer's option at the front, so the doer is installed before any caller option
// runs. A failed setup is reported as a non-fatal expectation with the error's text.
Client MakeClient(std::string server, const std::shared_ptr<FakeDoer>& doer,
                  std::vector<ClientSetup> more = {}) {
  // Options run in list order (see FailingOptionStopsTheRest), so the caller's options keep their
  // order after the inserted one.
  more.insert(more.begin(), WithHTTPClient(doer));
  auto c = NewClient(std::move(server), std::move(more));
  EXPECT_TRUE(c) << c.error().Text();
  return std::move(*c);
}

// Operations shaped the way generated members call the runtime.
Result<http::Response> WsCliConfig(const Client& c, const Context& ctx,
                                   std::span<const RequestEditorFn> editors = {}) {
  // The build's Result goes into Send unchecked. When the build fails, Send returns that error and
  // the doer never sees a request, as ErrorsPassThrough and DotValuesAreRefused show.
  return c.Send(ctx, BuildRequest(c.Server, "GET", "/v1/cli", {}), editors);
}

Result<http::Request> NewPmItemRequest(std::string_view server, std::string_view ws,
                                       std::string_view code) {
  // Values fill the braces in order: ws goes into {ws} and code into {code}.
  return BuildRequest(server, "GET", "/v1/ws/{ws}/items/{code}", {ws, code});
}

Result<http::Request> NewWsTokenRevokeRequest(std::string_view server, std::string_view ws,
                                              std::int64_t id) {
  // WireInt gives the id as decimal text; -1 becomes "-1" in BuildRequest.PathValues.
  return BuildRequest(server, "DELETE", "/v1/ws/{ws}/tokens/{id}", {ws, WireInt(id)});
}

struct PmProjectsParams {
  std::optional<bool> Archived;
};

Result<http::Request> NewPmProjectsRequest(std::string_view server, std::string_view ws,
                                           const PmProjectsParams* params) {
  QueryWriter q;
  // Add with an unset optional writes nothing. So a record whose Archived is unset gives the same
  // URL as no record at all.
  if (params) q.Add("archived", params->Archived);
  // The writer is passed only when a record exists. A null writer yields no query, even for fields
  // the writer would treat as required.
  return BuildRequest(server, "GET", "/v1/ws/{ws}/projects", {ws}, params ? &q : nullptr);
}

struct PmItemCreateParams {
  std::optional<std::vector<std::int64_t>> LabelIds;
};

Result<http::Request> NewPmItemCreateRequest(std::string_view server, std::string_view ws,
                                             std::int64_t id, const PmItemCreateParams* params,
                                             Result<std::string> body_json) {
  QueryWriter q;
  // An empty list writes "labelIds=", and {3, 5} writes the key once per element:
  // "labelIds=3&labelIds=5".
  if (params) q.Add("labelIds", params->LabelIds);
  return BuildJSONRequest(server, "POST", "/v1/ws/{ws}/projects/{id}/items", {ws, WireInt(id)},
                          params ? &q : nullptr, std::move(body_json));
}

// On a failed build the expectation prints the error and the empty string makes the caller's
// comparison fail as well.
std::string UrlOf(const Result<http::Request>& r) {
  EXPECT_TRUE(r) << r.error().Text();
  return r ? r->url : "";
}

// NewClient only appends a missing slash; it does not parse the address. An empty server becomes
// "/", and text that is not a URL is accepted and fails only when a request is built.
TEST(NewClient, ServerAlwaysEndsInSlash) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://h/api", "https://h/api/"},
      {"https://h/api/", "https://h/api/"},
      {"", "/"},
      {"not a url", "not a url/"},
  };
  auto doer = std::make_shared<FakeDoer>();
  // A single doer is shared by every client here; nothing is sent, so it holds no state between
  // cases.
  for (const auto& [in, want] : cases) EXPECT_EQ(MakeClient(in, doer).Server, want);
}

// Without options the client has no editors, but the server still gets its trailing slash.
TEST(NewClient, WithoutOptions) {
  auto c = NewClient("https://h/v1");
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->RequestEditors.empty());
  EXPECT_EQ(c->Server, "https://h/v1/");
}

// The second option fails. NewClient stops there, so the third never runs, and it returns that
// same error, which Is matches.
TEST(NewClient, FailingOptionStopsTheRest) {
  const tavro::Error refused("refused");
  std::vector<std::string> ran;
  auto c = NewClient("https://h/", {
                                       [&](ClientBase&) -> Status {
                                         ran.push_back("first");
                                         return {};
                                       },
                                       [&](ClientBase&) -> Status {
                                         ran.push_back("second");
                                         return Fail(refused);
                                       },
                                       [&](ClientBase&) -> Status {
                                         ran.push_back("third");
                                         return {};
                                       },
                                   });
  ASSERT_FALSE(c);
  EXPECT_TRUE(c.error().Is(refused));
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

// The returned editor holds log by reference, so the log must outlive it. It appends its name and
// adds an X-Editor header before failing, so the header is added even when fail is set.
RequestEditorFn Recorder(std::vector<std::string>& log, std::string name,
                         std::optional<tavro::Error> fail = {}) {
  return [&log, name, fail](const Context&, http::Request& req) -> Status {
    log.push_back(name);
    req.headers.Add("X-Editor", name);
    if (fail) return Fail(*fail);
    return {};
  };
}

// Client editors A and B run before the call's C1 and C2. Four X-Editor headers on the single sent
// GET show each editor ran once and that Send added no other header.
TEST(ClientSend, EditorsRunClientsFirstThenTheCalls) {
  std::vector<std::string> log;
  auto doer = std::make_shared<FakeDoer>();
  Client c = MakeClient("https://h/", doer,
                        {WithRequestEditorFn(Recorder(log, "A")),
                         WithRequestEditorFn(Recorder(log, "B"))});
  const RequestEditorFn call[] = {Recorder(log, "C1"), Recorder(log, "C2")};
  ASSERT_TRUE(WsCliConfig(c, Context::Background(), call));
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "C1", "C2"}));
  ASSERT_EQ(doer->sent.size(), 1u);
  EXPECT_EQ(doer->sent[0].headers.Fields().size(), 4u);
}

// Editor A fails on its first run, so B and the call's C never run, the error returns as given,
// and the doer receives nothing.
TEST(ClientSend, FailingEditorStopsEverything) {
  const tavro::Error denied("no token");
  std::vector<std::string> log;
  auto doer = std::make_shared<FakeDoer>();
  Client c = MakeClient("https://h/", doer,
                        {WithRequestEditorFn(Recorder(log, "A", denied)),
                         WithRequestEditorFn(Recorder(log, "B"))});
  const RequestEditorFn call[] = {Recorder(log, "C")};
  auto resp = WsCliConfig(c, Context::Background(), call);
  ASSERT_FALSE(resp);
  EXPECT_TRUE(resp.error().Is(denied));
  EXPECT_EQ(log, (std::vector<std::string>{"A"}));
  EXPECT_TRUE(doer->sent.empty());
}

TEST(ClientSend, PlainGetAndTheCallsContext) {
  auto doer = std::make_shared<FakeDoer>();
  doer->status = 404;
  Client c = MakeClient("https://h", doer);
  auto call = WithCancel(Context::Background());
  auto resp = WsCliConfig(c, call.ctx);
  ASSERT_TRUE(resp);  // any status is an answer, not an error
  EXPECT_EQ(resp->status, 404);
  ASSERT_EQ(doer->sent.size(), 1u);
  const http::Request& req = doer->sent[0];
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.url, "https://h/v1/cli");
  EXPECT_FALSE(req.headers.Has("Content-Type"));
  EXPECT_FALSE(req.body);
  // Cancelling after the send shows the recorded request holds the call's context, not a copy that
  // ignores cancellation.
  call.cancel();
  EXPECT_TRUE(req.ctx.Done());
}

// The first half checks that a transport failure from the doer comes back as the same error.
TEST(ClientSend, ErrorsPassThrough) {
  auto doer = std::make_shared<FakeDoer>();
  const tavro::Error refused("connection refused");
  doer->fail = refused;
  Client c = MakeClient("https://h/", doer);
  auto resp = WsCliConfig(c, Context::Background());
  ASSERT_FALSE(resp);
  EXPECT_TRUE(resp.error().Is(refused));

  // The doer is reset so the second half's assertion that nothing was sent means only this client.
  doer->fail.reset();
  doer->sent.clear();
  Client bad = MakeClient("://nowhere", doer);
  resp = WsCliConfig(bad, Context::Background());
  ASSERT_FALSE(resp);
  // The parse failure appears only when building, and its message shows the slash NewClient
  // appended.
  EXPECT_EQ(resp.error().Text(), "parse \"://nowhere/\": missing protocol scheme");
  EXPECT_TRUE(doer->sent.empty());
}

// Each value is escaped as a single segment. "/" becomes %2F, space %20, "?" %3F, "#" %23, and "%"
// becomes %25, so "%2E" arrives as "%252E" and never as a dot. "..." passes unchanged, an empty
// value leaves "//", and UTF-8 bytes are escaped one by one in upper-case hex.
TEST(BuildRequest, PathValues) {
  const std::string server = "https://h/";
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"acme", "ABC-12", "https://h/v1/ws/acme/items/ABC-12"},
      {"a/b", "ABC-12", "https://h/v1/ws/a%2Fb/items/ABC-12"},
      {"acme", "a b?c#d", "https://h/v1/ws/acme/items/a%20b%3Fc%23d"},
      {"", "ABC-12", "https://h/v1/ws//items/ABC-12"},
      {"acme", "...", "https://h/v1/ws/acme/items/..."},
      {"acme", "%2E", "https://h/v1/ws/acme/items/%252E"},
      {"\xc5\x9f", "x", "https://h/v1/ws/%C5%9F/items/x"},
  };
  for (const auto& [ws, code, want] : cases)
    EXPECT_EQ(UrlOf(NewPmItemRequest(server, ws, code)), want) << ws << " " << code;
  EXPECT_EQ(UrlOf(NewWsTokenRevokeRequest(server, "acme", -1)), "https://h/v1/ws/acme/tokens/-1");
}

// "." or ".." in any slot fails the build with an error naming the slot ("code" here). Send given
// such a build for the ws slot returns the failure, and the doer gets nothing.
TEST(BuildRequest, DotValuesAreRefused) {
  auto doer = std::make_shared<FakeDoer>();
  Client c = MakeClient("https://h/", doer);
  for (std::string_view v : {".", ".."}) {
    auto built = NewPmItemRequest(c.Server, "acme", v);
    ASSERT_FALSE(built) << v;
    EXPECT_NE(built.error().Text().find("code"), std::string::npos);
    EXPECT_FALSE(c.Send(Context::Background(), NewPmItemRequest(c.Server, v, "ABC-1")));
  }
  EXPECT_TRUE(doer->sent.empty());
}

// The number of values must equal the number of brace slots (one short, one extra), and an
// unclosed brace is refused.
TEST(BuildRequest, SlotsMustMatchValues) {
  EXPECT_FALSE(BuildRequest("https://h/", "GET", "/v1/ws/{ws}/items/{code}", {"acme"}));
  EXPECT_FALSE(BuildRequest("https://h/", "GET", "/v1/ws/{ws}", {"acme", "x"}));
  EXPECT_FALSE(BuildRequest("https://h/", "GET", "/v1/ws/{ws", {"acme"}));
}

// The request path is resolved against the server as a URL reference. The server's query and
// fragment are dropped, "." and ".." segments are removed, ".." above the root stops at the root,
// and user info, port and IPv6 hosts are kept.
TEST(BuildRequest, ServerAddresses) {
  // Addresses as NewClient stores them.
  const std::pair<std::string, std::string> cases[] = {
      {"https://h/", "https://h/v1/ws/acme/items/ABC-12"},
      {"https://h/api/", "https://h/api/v1/ws/acme/items/ABC-12"},
      {"https://u:p@h:8443/api/", "https://u:p@h:8443/api/v1/ws/acme/items/ABC-12"},
      {"https://h/api/?x=1#frag/", "https://h/api/v1/ws/acme/items/ABC-12"},
      // The slash that NewClient appended lands in the query here, and the
      // reference resolves against "/api" as written.
      {"https://h/api?x=1/", "https://h/v1/ws/acme/items/ABC-12"},
      {"https://h/a/./b/../c/", "https://h/a/c/v1/ws/acme/items/ABC-12"},
      {"https://h/../../", "https://h/v1/ws/acme/items/ABC-12"},
      {"http://[::1]:8080/", "http://[::1]:8080/v1/ws/acme/items/ABC-12"},
  };
  for (const auto& [server, want] : cases)
    EXPECT_EQ(UrlOf(NewPmItemRequest(server, "acme", "ABC-12")), want) << server;
}

// The query escapes a space as "+" ("a b" gives tql=a+b), where a path segment would use %20.
TEST(BuildRequest, QueryRecords) {
  const std::string server = "https://h/";
  const PmProjectsParams none, archived_false{false}, archived_true{true};
  EXPECT_EQ(UrlOf(NewPmProjectsRequest(server, "acme", nullptr)), "https://h/v1/ws/acme/projects");
  EXPECT_EQ(UrlOf(NewPmProjectsRequest(server, "acme", &none)), "https://h/v1/ws/acme/projects");
  EXPECT_EQ(UrlOf(NewPmProjectsRequest(server, "acme", &archived_false)),
            "https://h/v1/ws/acme/projects?archived=false");
  EXPECT_EQ(UrlOf(NewPmProjectsRequest(server, "acme", &archived_true)),
            "https://h/v1/ws/acme/projects?archived=true");

  // A required field is still left out when the record itself is absent.
  QueryWriter required;
  required.Add("tql", "a b");
  EXPECT_EQ(UrlOf(BuildRequest(server, "GET", "/v1/ws/{ws}/search", {"acme"}, &required)),
            "https://h/v1/ws/acme/search?tql=a+b");
  EXPECT_EQ(UrlOf(BuildRequest(server, "GET", "/v1/ws/{ws}/search", {"acme"}, nullptr)),
            "https://h/v1/ws/acme/search");
}

// A zero offset is written "Z", and 3 * 3600 seconds is written "+03:00", escaped as %2B03%3A00. A
// fraction of 500000000 is written ".5" with trailing zeros dropped, and colons are escaped as
// %3A.
TEST(BuildRequest, DateTimesInTheQuery) {
  const std::pair<DateTime, std::string> cases[] = {
      {{2024, 3, 7, 9, 5, 0, 0, 0}, "since=2024-03-07T09%3A05%3A00Z"},
      {{2024, 3, 7, 9, 5, 0, 500000000, 0}, "since=2024-03-07T09%3A05%3A00.5Z"},
      {{2024, 3, 7, 9, 5, 0, 0, 3 * 3600}, "since=2024-03-07T09%3A05%3A00%2B03%3A00"},
  };
  for (const auto& [t, want] : cases) {
    QueryWriter q;
    q.Add("since", t);
    EXPECT_EQ(UrlOf(BuildRequest("https://h/", "GET", "/v1/x", {}, &q)), "https://h/v1/x?" + want);
  }
  QueryWriter bad;
  // Add accepts a year of 12000. The build then fails, naming the parameter in the error text.
  bad.Add("since", DateTime{12000, 1, 1, 0, 0, 0, 0, 0});
  auto built = BuildRequest("https://h/", "GET", "/v1/x", {}, &bad);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().Text(), "query parameter since: year outside of range [0,9999]");
}

// Each case gets Content-Type application/json and the body exactly as given. Only the label
// record decides the query: no record or an unset list gives none, and an empty list gives
// "?labelIds=".
TEST(BuildRequest, JSONBodyWithLabelList) {
  const std::string server = "https://h/api/";
  const std::string json = R"({"title":"x"})";
  const PmItemCreateParams absent, empty{std::vector<std::int64_t>{}},
      two{std::vector<std::int64_t>{3, 5}};
  const std::pair<const PmItemCreateParams*, std::string> cases[] = {
      {nullptr, ""}, {&absent, ""}, {&empty, "?labelIds="}, {&two, "?labelIds=3&labelIds=5"}};
  for (const auto& [params, query] : cases) {
    auto req = NewPmItemCreateRequest(server, "acme", 7, params, json);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->method, "POST");
    EXPECT_EQ(req->url, "https://h/api/v1/ws/acme/projects/7/items" + query);
    EXPECT_EQ(req->headers.Get("Content-Type"), "application/json");
    EXPECT_EQ(req->body, json);
  }

  const tavro::Error unencodable("json: unsupported value: NaN");
  // An encoder failure handed in as the body comes back as the build's error, which Is matches.
  auto req = NewPmItemCreateRequest(server, "acme", 7, nullptr, Fail(unencodable));
  ASSERT_FALSE(req);
  EXPECT_TRUE(req.error().Is(unencodable));
}

// The raw body goes out byte for byte, including non-ASCII bytes and the final newline. The
// content type goes out as given, and an empty type still gives a Content-Type header whose value
// is empty.
TEST(BuildRequest, RawBodyAndContentTypeUnchanged) {
  auto doer = std::make_shared<FakeDoer>();
  Client c = MakeClient("https://h/", doer);
  const std::string bytes = "{\"title\": \"t\xc3\xa7\"}\n";
  for (const std::string& type : {std::string("application/json"), std::string()}) {
    auto resp = c.Send(Context::Background(),
                       BuildRequest(c.Server, "PATCH", "/v1/ws/{ws}/items/{code}",
                                    {"acme", "ABC-1"}, nullptr, bytes, type));
    ASSERT_TRUE(resp);
    const http::Request& sent = doer->sent.back();
    EXPECT_EQ(sent.body, bytes);
    ASSERT_TRUE(sent.headers.Has("Content-Type")) << type;
    EXPECT_EQ(sent.headers.Get("Content-Type"), type);
  }
  // An empty body is still a body.
  auto req = BuildRequest(c.Server, "POST", "/v1/x", {}, nullptr, "", "text/plain");
  ASSERT_TRUE(req);
  EXPECT_EQ(req->body, "");
}

}  // namespace
}  // namespace tavro::api
