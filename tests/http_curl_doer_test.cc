/*
 * Tests drive the libcurl-backed client from http::NewHTTPClient against two local servers:
 * FakeService answers by method and path, can delay, stall, split or cut its answers and records
 * the requests it gets, while RawServer writes fixed bytes and keeps each request as it arrived. A
 * global environment loads libcurl once before any test, so the timing checks cover only the
 * exchange. Tests build a request with Req, call Do and read the body with ReadAll or Read, and
 * many compare error texts word for word. Together they pin what goes on the wire, how answers are
 * parsed and decoded, how time-outs, cancellation and redirects end or continue a call, and that
 * one client serves many threads and later calls.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "base/context.h"
#include "http/curl_doer.h"
#include "http/curl_lib.h"
#include "http/http.h"
#include "tests/support/fake_service.h"
#include "tests/support/gzip.h"
#include "tests/support/raw_server.h"

namespace tavro {
namespace {

using namespace std::chrono_literals;
using testing::FakeService;
using testing::ExpectReceived;
using testing::RawServer;
using testing::Reply;

// Only method, URL and optional body are set; callers add headers afterwards, and an empty
// optional means the request has no body.
http::Request Req(std::string method, std::string url, std::optional<std::string> body = {}) {
  http::Request r;
  r.method = std::move(method);
  r.url = std::move(url);
  r.body = std::move(body);
  return r;
}

long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// The most a time-out or a cancellation may take to end a call, with room
// for a loaded machine and the sanitizers: a bound only against one that
// never ends it. The service's answers that they cut short come later still.
constexpr auto kSlowest = 10s;
// 10000 ms; kLaterStill is 30s, three times the bound, so a delayed answer never arrives before a
// call that should end sooner.
constexpr long long kSlowestMs = std::chrono::milliseconds(kSlowest).count();
constexpr auto kLaterStill = 3 * kSlowest;

// A redirect answer with no body, only the status and its Location.
Reply Redirect(int status, std::string location) {
  Reply r;
  r.status = status;
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

// Timings below are about the exchange, not about loading libcurl, which
// happens once per process.
class LoadLibcurl : public ::testing::Environment {
 public:
  // On failure Load is called a second time only to get the error text for the message.
  void SetUp() override { ASSERT_TRUE(curl::Load()) << curl::Load().error().Text(); }
};
// googletest owns the environment and runs its SetUp before the first test.
const auto* const kLoadLibcurl = ::testing::AddGlobalTestEnvironment(new LoadLibcurl);

// A URL on loopback where nothing listens.
std::string ClosedURL() {
  // The FakeService is a temporary, destroyed at the end of this statement, so only its port
  // number is kept and nothing listens there afterwards.
  int port = FakeService().Port();
  return "http://127.0.0.1:" + std::to_string(port);
}

// Expected Content-Length and Content-Type as received; an empty optional means the header must be
// absent.
struct ExactCase {
  std::string name;
  std::string method;
  std::optional<std::string> body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> content_length;
  std::optional<std::string> content_type;
};

TEST(CurlDoer, RequestGoesOutExactlyAsBuilt) {
  // A body-less POST, PUT or PATCH still sends Content-Length 0, while GET and DELETE send none;
  // 13 is the byte length of the JSON title body.
  const std::vector<ExactCase> cases = {
      {"json post", "POST", R"({"title":"x"})", {{"Content-Type", "application/json"}}, "13",
       "application/json"},
      {"bodyless post", "POST", {}, {}, "0", {}},
      {"bodyless put", "PUT", {}, {}, "0", {}},
      {"bodyless patch", "PATCH", {}, {}, "0", {}},
      {"get", "GET", {}, {}, {}, {}},
      {"delete", "DELETE", {}, {}, {}, {}},
      {"json put", "PUT", "[1]", {{"Content-Type", "application/json"}}, "3", "application/json"},
  };
  FakeService svc;
  svc.Fallback([](const testing::RecordedRequest&) { return Reply::Json(200, "{}"); });
  auto doer = http::NewHTTPClient(5s);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests are cleared each round, so index 0 is this case's request.
    svc.ClearRequests();
    // The query, its percent escape included, must reach the server unchanged.
    auto req = Req(c.method, svc.URL() + "/v1/items?a=1&b=x%20y", c.body);
    for (const auto& [k, v] : c.headers) req.headers.Add(k, v);
    auto resp = doer->Do(req);
    ASSERT_TRUE(resp) << resp.error().Text();
    ASSERT_TRUE(http::ReadAll(*resp->body));
    ASSERT_EQ(svc.RequestCount(), 1u);
    auto got = svc.Requests()[0];
    EXPECT_EQ(got.method, c.method);
    EXPECT_EQ(got.target, "/v1/items?a=1&b=x%20y");
    EXPECT_EQ(got.body, c.body.value_or(""));
    EXPECT_EQ(got.Header("Content-Length"), c.content_length);
    EXPECT_EQ(got.Header("Content-Type"), c.content_type);
    // The client adds no Expect, Accept or User-Agent of its own.
    EXPECT_EQ(got.Header("Expect"), std::nullopt);
    EXPECT_EQ(got.Header("Accept"), std::nullopt);
    EXPECT_EQ(got.Header("User-Agent"), std::nullopt);
  }
}

TEST(CurlDoer, WireHeadersAreOnlyTheCallers) {
  struct Case {
    std::string method;
    std::optional<std::string> body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::string> expected;  // besides Host and Accept-Encoding
  };
  // An empty Content-Type or X-Empty is still sent, as a name and a colon; a body holding a NUL
  // byte is counted as all 3 bytes.
  const std::vector<Case> cases = {
      {"POST", {}, {}, {"Content-Length: 0"}},
      {"PUT", {}, {}, {"Content-Length: 0"}},
      {"POST", "a=b", {{"Content-Type", ""}}, {"Content-Length: 3", "Content-Type:"}},
      {"PUT", std::string("a\0b", 3), {{"Content-Type", "application/octet-stream"}},
       {"Content-Length: 3", "Content-Type: application/octet-stream"}},
      {"GET", {}, {}, {}},
      {"DELETE", {}, {}, {}},
      {"GET", {}, {{"X-Empty", ""}, {"Accept", "*/*"}}, {"Accept: */*", "X-Empty:"}},
  };
  // Every connection gets the same 204 and Connection: close, and each raw request is kept in
  // arrival order, so case i is Received().at(i).
  RawServer raw("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
  auto doer = http::NewHTTPClient(5s);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.method + " case " + std::to_string(i));
    auto req = Req(c.method, raw.URL() + "/x", c.body);
    for (const auto& [k, v] : c.headers) req.headers.Add(k, v);
    auto resp = doer->Do(req);
    ASSERT_TRUE(resp) << resp.error().Text();
    ASSERT_TRUE(http::ReadAll(*resp->body));
    auto got = raw.Received().at(i);
    ExpectReceived(raw, got, c.method + " /x HTTP/1.1", c.expected, c.body.value_or(""));
  }
}

TEST(CurlDoer, AnswerHeadAsWritten) {
  struct Case {
    std::string answer;
    int status;
    std::string status_text;
    std::vector<http::Headers::Field> headers;
  };
  // A status line with no reason gets the standard text (200 OK), an interim 100 answer and its
  // headers are dropped, and a reason left blank gives only the code; header order is kept and
  // surrounding spaces are trimmed from values.
  const std::vector<Case> cases = {
      {"HTTP/1.1 200\r\nConnection: close\r\nX-B: 1\r\nX-A:  2 \r\nContent-Length: 2\r\n\r\nok",
       200, "200 OK", {{"Connection", "close"}, {"X-B", "1"}, {"X-A", "2"}, {"Content-Length", "2"}}},
      {"HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n"
       "HTTP/1.1 404 No Such Thing\r\nConnection: close\r\nContent-Length: 0\r\n\r\n",
       404, "404 No Such Thing", {{"Connection", "close"}, {"Content-Length", "0"}}},
      {"HTTP/1.1 599 \r\nConnection: close\r\nContent-Length: 0\r\n\r\n", 599, "599",
       {{"Connection", "close"}, {"Content-Length", "0"}}},
  };
  auto doer = http::NewHTTPClient(5s);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status_text);
    RawServer raw(c.answer);
    auto req = Req("GET", raw.URL() + "/");
    auto resp = doer->Do(req);
    ASSERT_TRUE(resp) << resp.error().Text();
    EXPECT_EQ(resp->status, c.status);
    EXPECT_EQ(resp->status_text, c.status_text);
    EXPECT_EQ(resp->headers.Fields(), c.headers);
  }
}

TEST(CurlDoer, AcceptIsSentOnlyWhenSet) {
  FakeService svc;
  svc.On("GET", "/x", Reply::Json(200, "{}"));
  auto req = Req("GET", svc.URL() + "/x");
  // Accept reaches the server only because it is set here; Accept-Language passes as given.
  req.headers.Set("Accept", "application/json");
  req.headers.Set("Accept-Language", "tr");
  auto resp = http::NewHTTPClient(5s)->Do(req);
  ASSERT_TRUE(resp) << resp.error().Text();
  auto got = svc.Requests().at(0);
  EXPECT_EQ(got.Header("Accept"), "application/json");
  EXPECT_EQ(got.Header("Accept-Language"), "tr");
}

TEST(CurlDoer, RefusesBadHeadersBeforeSending) {
  // Values holding CR, LF or NUL, and names that are empty or hold a space or a colon.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"X-Note", "one\r\nX-Injected: yes"},
      {"X-Note", "line\nbreak"},
      {"X-Note", std::string("nul\0byte", 8)},
      {"Bad Name", "v"},
      {"Bad:Name", "v"},
      {"", "v"},
  };
  FakeService svc;
  auto doer = http::NewHTTPClient(5s);
  for (const auto& [name, value] : bad) {
    SCOPED_TRACE(name);
    auto req = Req("POST", svc.URL() + "/x", "{}");
    req.headers.Add(name, value);
    auto resp = doer->Do(req);
    ASSERT_FALSE(resp);
    // The error names the method and URL before saying the header field is invalid.
    EXPECT_TRUE(resp.error().Text().starts_with("Post \"" + svc.URL() + "/x\": invalid header field"))
        << resp.error().Text();
  }
  // No case's request reached the service.
  EXPECT_EQ(svc.RequestCount(), 0u);
}

TEST(CurlDoer, StatusHeadersAndDecodedGzipBody) {
  static const unsigned char kGzip[] = {
      0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xab, 0x56, 0x4a, 0x2f, 0x4a, 0x4d,
      0x2d, 0xc9, 0xcc, 0x4b, 0x57, 0xb2, 0x52, 0xca, 0x48, 0xcd, 0xc9, 0xc9, 0xd7, 0x51, 0x48, 0xaf,
      0xca, 0x2c, 0x50, 0xaa, 0x05, 0x00, 0xfe, 0x96, 0xa0, 0x08, 0x1a, 0x00, 0x00, 0x00};
  // The table is the gzip body the service sends; the read below must give the JSON text in its
  // check.
  const std::string gzipped(reinterpret_cast<const char*>(kGzip), sizeof kGzip);
  FakeService svc;
  Reply reply;
  reply.status = 201;
  reply.headers = {{"Content-Type", "application/octet-stream"},
                   {"Content-Encoding", "gzip"},
                   {"X-Request-Id", "r-1"}};
  reply.body = gzipped;
  svc.On("GET", "/z", reply);
  auto doer = http::NewHTTPClient(5s);

  auto req = Req("GET", svc.URL() + "/z");
  auto resp = doer->Do(req);
  ASSERT_TRUE(resp) << resp.error().Text();
  EXPECT_EQ(resp->status, 201);
  EXPECT_EQ(resp->status_text, "201 Created");
  EXPECT_EQ(resp->headers.Get("X-Request-Id"), "r-1");
  // Content-Encoding and Content-Length are removed, since after decoding they describe bytes the
  // caller never sees.
  EXPECT_FALSE(resp->headers.Has("Content-Encoding"));
  EXPECT_FALSE(resp->headers.Has("Content-Length"));
  EXPECT_EQ(http::ReadAll(*resp->body).value_or("?"), R"({"greeting":"hello, gzip"})");
  // The client itself asked for gzip, and so it decodes the answer.
  EXPECT_EQ(svc.Requests().at(0).Header("Accept-Encoding"), "gzip");

  // A caller that asks for an encoding itself gets the bytes as they came.
  auto own = Req("GET", svc.URL() + "/z");
  own.headers.Set("Accept-Encoding", "gzip");
  auto raw = doer->Do(own);
  ASSERT_TRUE(raw) << raw.error().Text();
  EXPECT_EQ(raw->headers.Get("Content-Encoding"), "gzip");
  EXPECT_EQ(http::ReadAll(*raw->body).value_or("?"), gzipped);
}

TEST(CurlDoer, HeadReturnsWithoutBody) {
  FakeService svc;
  svc.Fallback([](const testing::RecordedRequest&) { return Reply::Json(200, "{}"); });
  auto req = Req("HEAD", svc.URL() + "/h");
  auto resp = http::NewHTTPClient(2s)->Do(req);
  ASSERT_TRUE(resp) << resp.error().Text();
  EXPECT_EQ(resp->status, 200);
  // A HEAD answer reads as empty.
  EXPECT_EQ(http::ReadAll(*resp->body).value_or("?"), "");
  EXPECT_EQ(svc.Requests().at(0).method, "HEAD");
}

// The first piece is read while the service still holds the second back,
// until the test lets it go: a body read only once whole would wait for it.
TEST(CurlDoer, BodyIsReadAsItArrives) {
  FakeService svc;
  std::promise<void> second;
  Reply reply;
  reply.headers = {{"Content-Type", "text/event-stream"}};
  reply.pieces = {"data: one\n\n", "data: two\n\n"};
  // The service sends the first piece and waits on this future before sending the second.
  reply.rest_released = second.get_future().share();
  svc.On("GET", "/events", reply);
  auto req = Req("GET", svc.URL() + "/events");
  auto resp = http::NewHTTPClient(kSlowest)->Do(req);
  ASSERT_TRUE(resp) << resp.error().Text();
  char buf[64];
  // Must return while the second piece is still held back.
  auto n = resp->body->Read(buf, sizeof buf);
  // Released before any assertion can return early, so the service is never left waiting.
  second.set_value();
  ASSERT_TRUE(n) << n.error().Text();
  std::string got(buf, *n);
  // Read may return only part of the first piece, so a prefix of it is accepted.
  EXPECT_TRUE(std::string("data: one\n\n").starts_with(got)) << got;
  auto rest = http::ReadAll(*resp->body);
  ASSERT_TRUE(rest) << rest.error().Text();
  EXPECT_EQ(got + *rest, "data: one\n\ndata: two\n\n");
}

TEST(CurlDoer, ClientTimeoutWhileAwaitingHead) {
  FakeService svc;
  Reply slow = Reply::Json(200, "{}");
  slow.delay = kLaterStill;
  svc.On("GET", "/slow", slow);
  auto req = Req("GET", svc.URL() + "/slow");
  auto start = Clock::now();
  // A 300ms client time-out against an answer delayed 30s; the error names the wait for headers.
  auto resp = http::NewHTTPClient(300ms)->Do(req);
  ASSERT_FALSE(resp);
  EXPECT_LT(MsSince(start), kSlowestMs);
  EXPECT_EQ(resp.error().Text(),
            "Get \"" + svc.URL() +
                "/slow\": context deadline exceeded (Client.Timeout exceeded while awaiting "
                "headers)");
}

TEST(CurlDoer, ClientTimeoutEndsStalledBody) {
  FakeService svc;
  Reply stall;
  // The service sends the head and then no body at all.
  stall.stall = true;
  svc.On("GET", "/stall", stall);
  auto req = Req("GET", svc.URL() + "/stall");
  auto start = Clock::now();
  // Long enough for the head to arrive on a loaded machine under sanitizers.
  auto resp = http::NewHTTPClient(1500ms)->Do(req);
  ASSERT_TRUE(resp) << resp.error().Text();
  auto body = http::ReadAll(*resp->body);
  ASSERT_FALSE(body);
  // The client time-out counts from the start of Do and also covers the body: the read fails about
  // 1500ms after the start, with 10ms of slack allowed below.
  EXPECT_GE(MsSince(start), 1490);
  EXPECT_LT(MsSince(start), 1500 + kSlowestMs);
  EXPECT_EQ(body.error().Text(),
            "context deadline exceeded (Client.Timeout or context cancellation while reading "
            "body)");
}

// Runs `call` while another thread cancels `c` after `after`; returns how
// long after the cancellation the call came back.
template <class Call>
long long MsFromCancelToReturn(const Cancelable& c, std::chrono::milliseconds after, Call call) {
  // Written by the cancelling thread and read only after join, so the read sees the write.
  Clock::time_point cancelled_at;
  std::thread canceller([&] {
    std::this_thread::sleep_for(after);
    cancelled_at = Clock::now();
    c.cancel();
  });
  call();
  auto returned_at = Clock::now();
  canceller.join();
  return std::chrono::duration_cast<std::chrono::milliseconds>(returned_at - cancelled_at).count();
}

TEST(CurlDoer, CancelWhileAwaitingHead) {
  FakeService svc;
  Reply slow = Reply::Json(200, "{}");
  slow.delay = kLaterStill;
  svc.On("POST", "/slow", slow);
  auto c = WithCancel(Context::Background());
  auto req = Req("POST", svc.URL() + "/slow", "{}");
  req.ctx = c.ctx;
  // Starts as a failure, so resp holds a value before the lambda assigns the call's result.
  Result<http::Response> resp = Fail("not run");
  // With 0ms as the client's time-out, the test expects only the cancellation, 100ms in, to end
  // the call.
  auto late = MsFromCancelToReturn(c, 100ms, [&] { resp = http::NewHTTPClient(0ms)->Do(req); });
  ASSERT_FALSE(resp);
  EXPECT_LT(late, kSlowestMs);
  EXPECT_TRUE(resp.error().Is(Canceled()));
  EXPECT_EQ(resp.error().Text(), "Post \"" + svc.URL() + "/slow\": context canceled");
}

TEST(CurlDoer, CancelWhileReadingBody) {
  FakeService svc;
  Reply stall;
  stall.stall = true;
  svc.On("GET", "/stall", stall);
  auto c = WithCancel(Context::Background());
  auto req = Req("GET", svc.URL() + "/stall");
  req.ctx = c.ctx;
  auto resp = http::NewHTTPClient(0ms)->Do(req);
  ASSERT_TRUE(resp) << resp.error().Text();
  Result<std::string> body = Fail("not run");
  // The head has already arrived; cancelling 100ms into the body read must end ReadAll with
  // Canceled.
  auto late = MsFromCancelToReturn(c, 100ms, [&] { body = http::ReadAll(*resp->body); });
  ASSERT_FALSE(body);
  EXPECT_LT(late, kSlowestMs);
  EXPECT_TRUE(body.error().Is(Canceled()));
}

TEST(CurlDoer, ContextDeadlineEndsTheWait) {
  FakeService svc;
  Reply slow = Reply::Json(200, "{}");
  slow.delay = kLaterStill;
  svc.On("GET", "/slow", slow);
  // The context's 150ms deadline, far shorter than the client's 10s, is what ends the call.
  auto c = WithTimeout(Context::Background(), 150ms);
  auto req = Req("GET", svc.URL() + "/slow");
  req.ctx = c.ctx;
  auto start = Clock::now();
  auto resp = http::NewHTTPClient(10s)->Do(req);
  c.cancel();
  ASSERT_FALSE(resp);
  EXPECT_LT(MsSince(start), 150 + kSlowestMs);
  EXPECT_TRUE(resp.error().Is(DeadlineExceeded())) << resp.error().Text();
}

TEST(CurlDoer, ConnectionClosedMidBodyIsAnError) {
  FakeService svc;
  Reply cut;
  cut.body = std::string(4000, 'x');
  // The service promises 4000 bytes and closes the connection before sending them all.
  cut.close_mid_body = true;
  svc.On("GET", "/cut", cut);
  auto req = Req("GET", svc.URL() + "/cut");
  auto resp = http::NewHTTPClient(5s)->Do(req);
  ASSERT_TRUE(resp) << resp.error().Text();
  auto body = http::ReadAll(*resp->body);
  // A short body must be an error, not a shorter success.
  ASSERT_FALSE(body) << "short body of " << body->size() << " bytes taken as whole";
}

TEST(CurlDoer, TransportErrorsNameMethodAndURL) {
  // Transport errors start with the method written with one capital, then the quoted URL.
  const std::vector<std::pair<std::string, std::string>> methods = {
      {"GET", "Get"}, {"POST", "Post"}, {"PUT", "Put"}, {"PATCH", "Patch"}, {"DELETE", "Delete"}};
  // Nothing listens on this port, so every method fails to connect.
  const std::string url = ClosedURL() + "/x";
  auto doer = http::NewHTTPClient(5s);
  for (const auto& [method, op] : methods) {
    auto req = Req(method, url);
    auto resp = doer->Do(req);
    ASSERT_FALSE(resp);
    EXPECT_TRUE(resp.error().Text().starts_with(op + " \"" + url + "\": ")) << resp.error().Text();
  }
}

TEST(CurlDoer, RefusesURLsWithoutSchemeOrHost) {
  // Only http and https are accepted, a URL with no host is refused, and a password in the URL
  // shows as *** in the error.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ftp://example.com/f", R"(Get "ftp://example.com/f": unsupported protocol scheme "ftp")"},
      {"example.com/v1", R"(Get "example.com/v1": unsupported protocol scheme "")"},
      {"http:///v1", R"(Get "http:///v1": no Host in request URL)"},
      {"https://user:secret@/v1", R"(Get "https://user:***@/v1": no Host in request URL)"},
  };
  auto doer = http::NewHTTPClient(5s);
  for (const auto& [url, text] : cases) {
    auto req = Req("GET", url);
    auto resp = doer->Do(req);
    ASSERT_FALSE(resp) << url;
    EXPECT_EQ(resp.error().Text(), text);
  }
}

// Whether the redirect is followed, and whether the second request repeats the first one's body.
struct RedirectCase {
  std::string method;
  int status;
  bool followed;
  bool body_kept;
};

// A GET or HEAD follows every redirect; 307 and 308 repeat any method with
// its body. 301, 302 and 303 would turn a change into a GET, so the change's
// redirect comes back as the answer and nothing is fetched.
TEST(CurlDoer, RedirectsThatKeepTheMethodAreFollowed) {
  // GET and HEAD follow every status; 307 and 308 keep a POST or PATCH with its body; 301, 302 and
  // 303 on a change come back as the answer.
  const std::vector<RedirectCase> cases = {
      {"GET", 301, true, false},     {"GET", 302, true, false},    {"GET", 303, true, false},
      {"HEAD", 302, true, false},    {"GET", 307, true, false},    {"POST", 307, true, true},
      {"POST", 308, true, true},     {"PATCH", 307, true, true},   {"POST", 301, false, false},
      {"POST", 302, false, false},   {"POST", 303, false, false},  {"PATCH", 303, false, false},
      {"PUT", 302, false, false},    {"DELETE", 303, false, false},
  };
  FakeService svc;
  auto doer = http::NewHTTPClient(5s);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + std::to_string(c.status));
    // Both routes are set for this case's method before the call.
    svc.On(c.method, "/old", Redirect(c.status, "/new?from=old"));
    svc.On(c.method, "/new", Reply::Json(200, R"({"ok":true})"));
    svc.ClearRequests();
    // GET and HEAD go without a body; the other methods send a JSON one with its Content-Type.
    const bool with_body = c.method != "GET" && c.method != "HEAD";
    auto req = Req(c.method, svc.URL() + "/old", with_body ? std::optional<std::string>(R"({"n":1})")
                                                           : std::nullopt);
    if (with_body) req.headers.Set("Content-Type", "application/json");
    req.headers.Set("Authorization", "Bearer t");
    auto resp = doer->Do(req);
    ASSERT_TRUE(resp) << resp.error().Text();
    auto reqs = svc.Requests();
    if (!c.followed) {
      EXPECT_EQ(resp->status, c.status);
      EXPECT_EQ(resp->headers.Get("Location"), "/new?from=old");
      EXPECT_TRUE(http::ReadAll(*resp->body));
      // Only the first request was made.
      EXPECT_EQ(reqs.size(), 1u);
      continue;
    }
    EXPECT_EQ(resp->status, 200);
    if (c.method != "HEAD") {
      EXPECT_EQ(http::ReadAll(*resp->body).value_or("?"), R"({"ok":true})");
    }
    ASSERT_EQ(reqs.size(), 2u);
    const auto& second = reqs[1];
    EXPECT_EQ(second.method, c.method);
    EXPECT_EQ(second.target, "/new?from=old");
    // The body and its Content-Type travel again only where the method and body are kept.
    EXPECT_EQ(second.body, c.body_kept ? R"({"n":1})" : "");
    EXPECT_EQ(second.Header("Content-Type").has_value(), c.body_kept);
    EXPECT_EQ(second.Header("Authorization"), "Bearer t");  // same origin
    // The follow-up names the redirecting URL as its Referer.
    EXPECT_EQ(second.Header("Referer"), svc.URL() + "/old");
  }
}

// A gzip answer is held decoded; what would grow past the bound of a
// buffered answer fails instead of taking the memory.
TEST(CurlDoer, ADecodedAnswerPastTheBoundFails) {
  // 3 << 20 is 3 MiB of zeros, sent gzip-encoded.
  const std::string decoded(3 << 20, '\0');
  FakeService svc;
  // Not JSON: the service's HTTP library would compress that again.
  Reply reply;
  reply.headers = {{"Content-Type", "application/octet-stream"}, {"Content-Encoding", "gzip"}};
  reply.body = testing::GzipZeros(decoded.size());
  svc.On("GET", "/big", reply);
  auto doer = http::NewHTTPClient(5s);
  auto req = Req("GET", svc.URL() + "/big");
  auto resp = doer->Do(req);
  ASSERT_TRUE(resp) << resp.error().Text();
  // 2 << 20 is a 2 MiB bound, below the 3 MiB the answer decodes to, so the read fails with the
  // bound's message.
  auto read = http::ReadAll(*resp->body, 2 << 20);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().Text(), "answer too large: more than 2 MiB");

  // The same request read without a bound gives all 3 MiB.
  resp = doer->Do(req);
  ASSERT_TRUE(resp) << resp.error().Text();
  auto whole = http::ReadAll(*resp->body);
  ASSERT_TRUE(whole) << whole.error().Text();
  EXPECT_TRUE(*whole == decoded) << whole->size();
}

TEST(CurlDoer, ABrokenGzipAnswerFailsItsRead) {
  const std::string whole = testing::GzipZeros(100000);
  // The whole stream cut in half, bytes that are not gzip, and a stream whose last 8 bytes, the
  // gzip trailer of checksum and length, are overwritten.
  const struct {
    std::string body;
    std::string error;
  } cases[] = {
      {whole.substr(0, whole.size() / 2), "gzip: unexpected end of data"},
      {"not gzip at all", "gzip: incorrect header check"},
      {whole.substr(0, whole.size() - 8) + std::string(8, '\x01'), "gzip: incorrect data check"},
  };
  FakeService svc;
  auto doer = http::NewHTTPClient(5s);
  for (const auto& c : cases) {
    Reply reply;
    reply.headers = {{"Content-Type", "application/octet-stream"}, {"Content-Encoding", "gzip"}};
    reply.body = c.body;
    svc.On("GET", "/z", reply);
    auto req = Req("GET", svc.URL() + "/z");
    auto resp = doer->Do(req);
    ASSERT_TRUE(resp) << resp.error().Text();
    auto read = http::ReadAll(*resp->body);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().Text(), c.error);
  }
}

// An answer labelled gzip that has no body at all (a 204, an empty 200) is
// empty, as it is when the encoding is left to the HTTP library; only a
// stream that starts and stops short is broken.
TEST(CurlDoer, AnEmptyGzipAnswerReadsAsEmpty) {
  FakeService svc;
  auto doer = http::NewHTTPClient(5s);
  for (int status : {200, 204}) {
    Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "application/octet-stream"}, {"Content-Encoding", "gzip"}};
    svc.On("GET", "/empty", reply);
    auto req = Req("GET", svc.URL() + "/empty");
    auto resp = doer->Do(req);
    ASSERT_TRUE(resp) << resp.error().Text();
    EXPECT_EQ(resp->status, status);
    // Content-Encoding is removed even when there is no body to decode.
    EXPECT_FALSE(resp->headers.Has("Content-Encoding"));
    auto read = http::ReadAll(*resp->body);
    ASSERT_TRUE(read) << status << ": " << read.error().Text();
    EXPECT_EQ(*read, "") << status;
  }
}

TEST(CurlDoer, CredentialsStayWithTheirOrigin) {
  FakeService first, other;
  other.On("GET", "/land", Reply::Json(200, "{}"));
  first.On("GET", "/go", Redirect(302, other.URL() + "/land"));
  auto req = Req("GET", first.URL() + "/go");
  // Authorization and Cookie belong to the first origin; Accept-Language is no credential.
  req.headers.Set("Authorization", "Bearer secret");
  req.headers.Set("Cookie", "s=1");
  req.headers.Set("Accept-Language", "en");
  auto resp = http::NewHTTPClient(5s)->Do(req);
  ASSERT_TRUE(resp) << resp.error().Text();
  ASSERT_EQ(other.RequestCount(), 1u);
  auto landed = other.Requests()[0];
  // At the other origin both credentials are gone while Accept-Language is kept.
  EXPECT_EQ(landed.Header("Authorization"), std::nullopt);
  EXPECT_EQ(landed.Header("Cookie"), std::nullopt);
  EXPECT_EQ(landed.Header("Accept-Language"), "en");
}

TEST(CurlDoer, StopsAfterTenRequests) {
  FakeService svc;
  svc.Fallback([](const testing::RecordedRequest& r) {
    // Paths are /r/N; substr(3) drops /r/ and leaves N.
    int n = std::stoi(r.path.substr(3));
    // Only with ?last does /r/9 answer, so /r/0?last takes ten requests: nine redirects and then
    // the answer.
    if (n == 9 && r.target.ends_with("?last")) return Reply::Json(200, "{}");
    return Redirect(302, "/r/" + std::to_string(n + 1) + (r.target.ends_with("?last") ? "?last" : ""));
  });
  auto doer = http::NewHTTPClient(5s);

  auto within = Req("GET", svc.URL() + "/r/0?last");  // nine redirects, then an answer
  auto ok = doer->Do(within);
  ASSERT_TRUE(ok) << ok.error().Text();
  EXPECT_EQ(svc.RequestCount(), 10u);

  svc.ClearRequests();
  auto endless = Req("GET", svc.URL() + "/r/0");
  // Without ?last every answer redirects: after /r/0 to /r/9 the client stops, names the tenth
  // target /r/10 and never sends it.
  auto resp = doer->Do(endless);
  ASSERT_FALSE(resp);
  EXPECT_EQ(resp.error().Text(), "Get \"/r/10\": stopped after 10 redirects");
  EXPECT_EQ(svc.RequestCount(), 10u);
}

TEST(CurlDoer, ManyThreadsShareOneClient) {
  FakeService svc;
  svc.Fallback([](const testing::RecordedRequest& r) { return Reply::Json(200, r.body); });
  auto doer = http::NewHTTPClient(10s);
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  // 16 threads each send 4 posts, 64 in all, through the same client; a post counts only when the
  // echo matches its own body.
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 4; ++i) {
        std::string body = R"({"thread":)" + std::to_string(t) + R"(,"i":)" + std::to_string(i) + "}";
        auto req = Req("POST", svc.URL() + "/echo", body);
        req.headers.Set("Content-Type", "application/json");
        auto resp = doer->Do(req);
        // A failed call is not counted, so it shows as a shortfall from 64.
        if (!resp) continue;
        if (resp->status == 200 && http::ReadAll(*resp->body).value_or("") == body) ++good;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(good.load(), 64);
}

TEST(CurlDoer, LargeBodiesBothWays) {
  FakeService svc;
  svc.Fallback([](const testing::RecordedRequest& r) { return Reply::Json(200, r.body); });
  std::string big = "[";
  // Builds a JSON array of numbers at least 3,000,000 bytes long.
  for (long long i = 0; big.size() < 3'000'000; ++i) big += std::to_string(i * 7919 % 100003) + ",";
  // Turns the trailing comma into the closing bracket.
  big.back() = ']';
  auto req = Req("POST", svc.URL() + "/echo", big);
  req.headers.Set("Content-Type", "application/json");
  auto resp = http::NewHTTPClient(10s)->Do(req);
  ASSERT_TRUE(resp) << resp.error().Text();
  // The request announces its exact size.
  EXPECT_EQ(svc.Requests().at(0).Header("Content-Length"), std::to_string(big.size()));
  auto back = http::ReadAll(*resp->body);
  ASSERT_TRUE(back) << back.error().Text();
  EXPECT_TRUE(*back == big) << back->size() << " bytes back of " << big.size();
}

// An answer that says its length is read into one buffer of that size and
// the room after it; one whose length is not known (a HEAD's, a decoded
// one's) is not sized by the length its head gives.
TEST(CurlDoer, AnAnswerOfKnownLengthIsReadIntoOneBuffer) {
  std::string big;
  for (long long i = 0; big.size() < 3'000'000; ++i) big += std::to_string(i * 7919 % 100003) + ",";
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                           "Content-Length: " + std::to_string(big.size()) + "\r\n";
  RawServer plain(head + "\r\n" + big);
  auto doer = http::NewHTTPClient(10s);
  auto req = Req("GET", plain.URL() + "/big");
  auto resp = doer->Do(req);
  ASSERT_TRUE(resp) << resp.error().Text();
  // The Content-Length in the head becomes the body's size hint.
  EXPECT_EQ(resp->body->SizeHint(), big.size());
  auto all = http::ReadAll(*resp->body);
  ASSERT_TRUE(all) << all.error().Text();
  EXPECT_TRUE(*all == big) << all->size() << " bytes of " << big.size();
  // The read used a single buffer: its capacity is the body's size plus kRoomAfterBody.
  EXPECT_EQ(all->capacity(), big.size() + http::kRoomAfterBody);

  auto head_req = Req("HEAD", plain.URL() + "/big");
  auto head_resp = doer->Do(head_req);
  ASSERT_TRUE(head_resp) << head_resp.error().Text();
  // The HEAD's head carries the same Content-Length, yet its hint is 0, as no body follows.
  EXPECT_EQ(head_resp->body->SizeHint(), 0u);
  EXPECT_EQ(http::ReadAll(*head_resp->body).value_or("?"), "");

  const std::string zipped = testing::GzipZeros(100000);
  // Here Content-Length counts the encoded bytes, so the decoded body has no known size.
  RawServer gzip("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                 std::to_string(zipped.size()) + "\r\n\r\n" + zipped);
  auto gzip_req = Req("GET", gzip.URL() + "/z");
  auto gzip_resp = doer->Do(gzip_req);
  ASSERT_TRUE(gzip_resp) << gzip_resp.error().Text();
  EXPECT_EQ(gzip_resp->body->SizeHint(), std::nullopt);
  EXPECT_EQ(http::ReadAll(*gzip_resp->body).value_or("?"), std::string(100000, '\0'));
}

TEST(CurlDoer, ClosingEarlyAbortsAndTheClientGoesOn) {
  FakeService svc;
  Reply stall;
  stall.stall = true;
  svc.On("GET", "/stall", stall);
  svc.On("GET", "/ok", Reply::Json(200, "{}"));
  auto doer = http::NewHTTPClient(5s);
  auto req = Req("GET", svc.URL() + "/stall");
  auto resp = doer->Do(req);
  ASSERT_TRUE(resp) << resp.error().Text();
  // Closing the body while the service stalls aborts the transfer.
  resp->body->Close();
  char c;
  // After Close, Read gives 0 bytes; 99 would mark an error result.
  EXPECT_EQ(resp->body->Read(&c, 1).value_or(99), 0u);
  auto next = Req("GET", svc.URL() + "/ok");
  // The same client still serves the next request.
  auto again = doer->Do(next);
  ASSERT_TRUE(again) << again.error().Text();
  EXPECT_EQ(http::ReadAll(*again->body).value_or("?"), "{}");
}

// This process's ends of its connections to the loopback `port`.
std::vector<int> ConnectionsTo(int port) {
  std::vector<int> fds;
  // Each entry is a descriptor number of this process; getpeername fails on anything that is not a
  // connected socket, so those are skipped.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 &&
        peer.sin_family == AF_INET && ntohs(peer.sin_port) == port)
      fds.push_back(fd);
  }
  return fds;
}

// A connection kept for the next request is no program's but ours: one
// that we start does not inherit it.
TEST(CurlDoer, ConnectionsAreClosedOnExec) {
  // The service keeps the connection open after answering, so the client can hold it for the next
  // request.
  FakeService svc({.keep_connections = true});
  svc.On("GET", "/a", Reply::Json(200, "{}"));
  auto doer = http::NewHTTPClient(5s);
  auto req = Req("GET", svc.URL() + "/a");
  auto resp = doer->Do(req);
  ASSERT_TRUE(resp) << resp.error().Text();
  EXPECT_EQ(http::ReadAll(*resp->body).value_or("?"), "{}");
  const std::vector<int> kept = ConnectionsTo(svc.Port());
  // At least one connection must still be open, or the check below proves nothing.
  ASSERT_FALSE(kept.empty());
  // FD_CLOEXEC means the descriptor is closed in any program this process execs.
  for (int fd : kept) EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "descriptor " << fd;
}

}  // namespace
}  // namespace tavro
