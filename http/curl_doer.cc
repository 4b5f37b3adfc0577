#include "http/curl_doer.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "http/curl_lib.h"
#include "http/curl_transfer.h"
#include "http/gzip_body.h"
#include "http/http_syntax.h"

namespace tavro::http {

namespace {

// Ten requests in a row, the first one included, like Go's default policy.
constexpr int kMaxRequests = 10;

// Header fields that identify the caller to one site and must not follow a
// redirect to another.
constexpr std::string_view kCredentialFields[] = {"Authorization", "Www-Authenticate", "Cookie",
                                                  "Cookie2"};

// Fields that libcurl writes from the body itself.
bool IsFramingField(std::string_view name) {
  return ascii::EqualFold(name, "Content-Length") || ascii::EqualFold(name, "Transfer-Encoding") ||
         ascii::EqualFold(name, "Trailer");
}

Error RequestError(std::string_view method, std::string_view url, const Error& why) {
  std::string prefix = syntax::ErrorOp(method) + " " + syntax::Quote(syntax::StripPassword(url));
  if (why.Is(curl::ClientTimeout()))
    return Error(prefix +
                 ": context deadline exceeded (Client.Timeout exceeded while awaiting headers)");
  return Wrap(prefix, why);
}

// libcurl's header list: the caller's fields as they are, and the removal of
// those libcurl would add on its own (an empty field is written "Name;").
Result<std::vector<std::string>> HeaderLines(const Headers& headers) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : headers.Fields()) {
    if (!syntax::IsToken(name)) return Fail("invalid header field name " + syntax::Quote(name));
    if (!syntax::IsFieldValue(value))
      return Fail("invalid header field value for " + syntax::Quote(name));
    if (IsFramingField(name)) continue;
    lines.push_back(value.empty() ? name + ";" : name + ": " + value);
  }
  for (std::string_view name : {"Accept", "Expect", "Content-Type"})
    if (!headers.Has(name)) lines.push_back(std::string(name) + ":");
  return lines;
}

// Entries of the environment's no-proxy list, plus the loopback hosts that
// no proxy can reach.
std::string NoProxyList() {
  constexpr std::string_view kLoopback = "localhost,127.0.0.1,127.0.0.0/8,::1";
  const char* env = std::getenv("no_proxy");
  if (!env || !*env) env = std::getenv("NO_PROXY");
  std::string_view own = env ? env : "";
  while (!own.empty() && own.front() == ' ') own.remove_prefix(1);
  while (!own.empty() && own.back() == ' ') own.remove_suffix(1);
  // libcurl honours "*" only as the whole list.
  if (own == "*") return "*";
  if (own.empty()) return std::string(kLoopback);
  return std::string(own) + "," + std::string(kLoopback);
}

// The request as it goes to one address of a chain of redirects.
struct Hop {
  std::string method;
  std::string url;
  Headers headers;
  std::shared_ptr<const std::string> body;
};

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// 301, 302 and 303 ask for the target to be fetched with GET. A change sent
// with another method would then pass for done although the service never
// took it, so such an answer is the caller's to judge, not followed.
bool FollowsAsAnotherMethod(const Hop& hop, int status) {
  return status != 307 && status != 308 && hop.method != "GET" && hop.method != "HEAD";
}

Hop NextHop(const Hop& from, int status, std::string target, bool explicit_referer) {
  Hop next{from.method, std::move(target), from.headers, from.body};
  if (status != 307 && status != 308) {
    next.body = nullptr;
    next.headers.Del("Content-Type");
    next.headers.Del("Content-Length");
  }
  auto before = syntax::ParseOrigin(from.url);
  auto after = syntax::ParseOrigin(next.url);
  if (!before || !after || !(*before == *after))
    for (std::string_view name : kCredentialFields) next.headers.Del(name);
  if (!explicit_referer) {
    // The page that sent us on, unless that would leak an https address
    // into plain http.
    if (before && after && before->scheme == "https" && after->scheme == "http")
      next.headers.Del("Referer");
    else
      next.headers.Set("Referer", syntax::RefererOf(from.url));
  }
  return next;
}

// Go's transport asks for gzip only when the caller left the encoding alone
// and wants the whole representation; the answer is then decoded as it is
// read (http/gzip_body.h).
bool WantsGzip(const Hop& hop) {
  return hop.method != "HEAD" && !hop.headers.Has("Accept-Encoding") &&
         !hop.headers.Has("Range");
}

// Reads what little a redirect answer carries, as Go does, so that its
// connection is left clean for the next request instead of being closed.
void DrainRedirectBody(curl::Transfer& t) {
  char buf[2048];
  for (std::size_t total = 0; total < sizeof buf;) {
    auto n = t.Read(buf, sizeof buf);
    if (!n || *n == 0) return;
    total += *n;
  }
}

class CurlBody final : public BodyReader {
 public:
  CurlBody(std::unique_ptr<curl::Transfer> t, std::optional<std::size_t> length)
      : transfer_(std::move(t)), left_(length) {}

  Result<std::size_t> Read(char* buf, std::size_t n) override {
    if (!transfer_) return 0;
    auto got = transfer_->Read(buf, n);
    if (!got && got.error().Is(curl::ClientTimeout()))
      return Fail(
          "context deadline exceeded (Client.Timeout or context cancellation while reading body)");
    if (got && left_) *left_ -= std::min(*left_, *got);
    return got;
  }

  std::optional<std::size_t> SizeHint() const override { return left_; }

  void Close() override { transfer_.reset(); }

 private:
  std::unique_ptr<curl::Transfer> transfer_;
  std::optional<std::size_t> left_;
};

// The length a body will have, when the head says it and a body follows.
std::optional<std::size_t> BodyLength(const curl::Transfer& t, std::string_view method) {
  if (method == "HEAD" || t.status() == 204 || t.status() == 304) return 0;
  return t.ContentLength();
}

Response MakeResponse(std::unique_ptr<curl::Transfer> t, std::string_view method,
                      bool asked_gzip) {
  Response r;
  r.status = t->status();
  std::string_view reason = t->reason();
  if (reason.empty()) reason = syntax::StatusText(r.status);
  r.status_text = std::to_string(r.status);
  if (!reason.empty()) {
    r.status_text += ' ';
    r.status_text += reason;
  }
  r.headers = t->headers();
  const auto length = BodyLength(*t, method);
  r.body = std::make_unique<CurlBody>(std::move(t), length);
  // The body handed out is the decoded one; its encoded length means nothing.
  const auto encoding = r.headers.Get("Content-Encoding");
  if (asked_gzip && encoding && ascii::EqualFold(*encoding, "gzip")) {
    r.headers.Del("Content-Encoding");
    r.headers.Del("Content-Length");
    r.body = GunzipBody(std::move(r.body));
  }
  return r;
}

class CurlDoer final : public Doer {
 public:
  explicit CurlDoer(std::chrono::milliseconds timeout)
      : timeout_(timeout), no_proxy_(NoProxyList()) {}

  Result<Response> Do(Request& req) override;

 private:
  Result<std::shared_ptr<curl::HandlePool>> Pool();

  const std::chrono::milliseconds timeout_;
  const std::string no_proxy_;
  std::once_flag pool_once_;
  Result<std::shared_ptr<curl::HandlePool>> pool_ = nullptr;
};

Result<std::shared_ptr<curl::HandlePool>> CurlDoer::Pool() {
  std::call_once(pool_once_, [this] {
    auto lib = curl::Load();
    if (lib)
      pool_ = std::make_shared<curl::HandlePool>(**lib);
    else
      pool_ = Fail(lib.error());
  });
  return pool_;
}

Result<Response> CurlDoer::Do(Request& req) {
  std::optional<Clock::time_point> deadline;
  if (timeout_.count() > 0) deadline = Clock::now() + timeout_;
  const std::string method = req.method.empty() ? "GET" : req.method;
  auto fail = [&](std::string_view url, const Error& why) {
    return Fail(RequestError(method, url, why));
  };
  if (!syntax::IsToken(method)) return fail(req.url, Error("invalid method " + syntax::Quote(method)));
  auto pool = Pool();
  if (!pool) return fail(req.url, pool.error());

  Hop hop{method, req.url, req.headers,
          req.body ? std::make_shared<const std::string>(*req.body) : nullptr};
  const bool explicit_referer = req.headers.Has("Referer");
  for (int requests = 1;; ++requests) {
    if (auto st = syntax::CheckRequestURL(hop.url); !st) return fail(hop.url, st.error());
    auto lines = HeaderLines(hop.headers);
    if (!lines) return fail(hop.url, lines.error());
    const bool gzip = WantsGzip(hop);
    if (gzip) lines->push_back("Accept-Encoding: gzip");
    curl::Exchange ex{hop.method, hop.url, std::move(*lines), hop.body, no_proxy_};
    auto t = curl::Transfer::Start(*pool, ex, req.ctx, deadline);
    if (!t) return fail(hop.url, t.error());
    if (auto st = (*t)->AwaitHead(); !st) return fail(hop.url, st.error());

    int status = (*t)->status();
    auto location = (*t)->headers().Get("Location");
    // A redirect without a target is an answer like any other.
    if (!IsRedirect(status) || !location || location->empty() || FollowsAsAnotherMethod(hop, status))
      return MakeResponse(std::move(*t), hop.method, gzip);
    auto target = (*t)->RedirectURL();
    if (!target)
      return fail(hop.url, Error("failed to parse Location header " + syntax::Quote(*location)));
    if (requests >= kMaxRequests) return fail(*location, Error("stopped after 10 redirects"));
    Hop next = NextHop(hop, status, std::move(*target), explicit_referer);
    DrainRedirectBody(**t);
    t->reset();
    hop = std::move(next);
  }
}

}  // namespace

std::shared_ptr<Doer> NewHTTPClient(std::chrono::milliseconds timeout) {
  return std::make_shared<CurlDoer>(timeout);
}

std::shared_ptr<Doer> DefaultDoer() { return NewHTTPClient(std::chrono::milliseconds(0)); }

}  // namespace tavro::http
