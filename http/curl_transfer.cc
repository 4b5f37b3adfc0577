#include "http/curl_transfer.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "base/huge_pages.h"
#include "http/http_syntax.h"

namespace tavro::curl {

namespace {

// libcurl opens its connections without close-on-exec, and a program that
// we start (a browser above all, which may run for hours) would hold them
// open. Made so here, as they are opened, rather than afterwards, when a
// child started on another thread in between could already have one.
curl_socket_t OpenSocket(void*, curlsocktype, curl_sockaddr* address) {
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Appends `bytes` to what the transfer keeps for its reader. The body that
// comes with the head lands here, megabytes of it on loopback, so the kept
// bytes grow by doubling into memory made present at once: fresh pages
// filled one trap at a time cost more than the bytes copied into them.
void KeepBytes(std::string& kept, std::string_view bytes) {
  if (kept.capacity() - kept.size() < bytes.size()) {
    std::string grown;
    grown.reserve(std::max(2 * kept.capacity(), kept.size() + bytes.size()));
    PrepareToFill(grown.data(), grown.capacity());
    grown.append(kept);
    kept = std::move(grown);
  }
  kept.append(bytes);
}

}  // namespace

const Error& ClientTimeout() {
  static const Error e("context deadline exceeded (Client.Timeout exceeded)");
  return e;
}

HandlePool::~HandlePool() {
  for (Handles h : idle_) Destroy(h);
}

Result<Handles> HandlePool::Take() {
  {
    std::lock_guard lock(mu_);
    if (!idle_.empty()) {
      Handles h = idle_.back();
      idle_.pop_back();
      return h;
    }
  }
  Handles h{lib_.multi_init(), lib_.easy_init()};
  if (!h.multi || !h.easy) {
    Destroy(h);
    return Fail("cannot create a libcurl handle");
  }
  return h;
}

void HandlePool::Give(Handles h) {
  {
    std::lock_guard lock(mu_);
    if (idle_.size() < kMaxIdle) {
      idle_.push_back(h);
      return;
    }
  }
  Destroy(h);
}

void HandlePool::Destroy(Handles h) {
  if (h.multi) lib_.multi_cleanup(h.multi);
  if (h.easy) lib_.easy_cleanup(h.easy);
}

// Interrupts a poll of the multi handle from the thread that cancels the
// context. The context may call it while the transfer is being released, so
// the handle is reached only under the lock and dropped before release.
class Transfer::Waker {
 public:
  Waker(const Lib& lib, CURLM* multi) : lib_(lib), multi_(multi) {}
  void Wake() {
    std::lock_guard lock(mu_);
    if (multi_) lib_.multi_wakeup(multi_);
  }
  void Disarm() {
    std::lock_guard lock(mu_);
    multi_ = nullptr;
  }

 private:
  const Lib& lib_;
  std::mutex mu_;
  CURLM* multi_;
};

Result<std::unique_ptr<Transfer>> Transfer::Start(std::shared_ptr<HandlePool> pool,
                                                  const Exchange& ex, Context ctx,
                                                  std::optional<Clock::time_point> deadline) {
  auto h = pool->Take();
  if (!h) return Fail(h.error());
  std::unique_ptr<Transfer> t(new Transfer(std::move(pool), *h, std::move(ctx), deadline));
  if (auto st = t->Configure(ex); !st) return Fail(st.error());
  return t;
}

Transfer::Transfer(std::shared_ptr<HandlePool> pool, Handles h, Context ctx,
                   std::optional<Clock::time_point> deadline)
    : lib_(pool->lib()), pool_(std::move(pool)), h_(h), ctx_(std::move(ctx)), deadline_(deadline) {}

Transfer::~Transfer() { Release(); }

Status Transfer::Configure(const Exchange& ex) {
  CURL* e = h_.easy;
  lib_.easy_reset(e);
  CURLcode rc = CURLE_OK;
  auto set = [&](CURLoption opt, auto value) {
    if (rc == CURLE_OK) rc = lib_.easy_setopt(e, opt, value);
  };
  set(CURLOPT_ERRORBUFFER, errbuf_);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_URL, ex.url.c_str());
  // The request target goes out as built: "/a/%2E%2E/b" is not "/b".
  set(CURLOPT_PATH_AS_IS, 1L);
  set(CURLOPT_NOPROXY, ex.no_proxy.c_str());
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  set(CURLOPT_HEADERDATA, this);
  set(CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  set(CURLOPT_WRITEDATA, this);
  set(CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);

  const std::string& method = ex.method;
  if (method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else if (ex.body || method == "POST" || method == "PUT" || method == "PATCH") {
    // A body-less POST still says "Content-Length: 0"; an empty string
    // gives libcurl a zero-length body to send.
    request_body_ = ex.body;
    const char* data = request_body_ ? request_body_->data() : "";
    set(CURLOPT_POSTFIELDS, data);
    set(CURLOPT_POSTFIELDSIZE_LARGE,
        static_cast<curl_off_t>(request_body_ ? request_body_->size() : 0));
    if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
  } else {
    set(CURLOPT_HTTPGET, 1L);
    if (method != "GET") set(CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  for (const std::string& line : ex.header_lines) {
    curl_slist* grown = lib_.slist_append(header_list_, line.c_str());
    if (!grown) return Fail("out of memory building request headers");
    header_list_ = grown;
  }
  set(CURLOPT_HTTPHEADER, header_list_);
  if (rc != CURLE_OK) return Fail(TransportErrorOf(rc));
  // Only these two schemes, also for any protocol libcurl might infer.
  // Older libraries lack the option; the client checks the scheme itself.
  lib_.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");

  if (CURLMcode mc = lib_.multi_add_handle(h_.multi, e); mc != CURLM_OK)
    return Fail(lib_.multi_strerror(mc));
  attached_ = true;
  waker_ = std::make_shared<Waker>(lib_, h_.multi);
  on_cancel_ = ctx_.OnCancel([w = waker_] { w->Wake(); });
  return {};
}

Status Transfer::Check() const {
  if (auto err = ctx_.Err()) return Fail(*err);
  if (deadline_ && Clock::now() >= *deadline_) return Fail(ClientTimeout());
  return {};
}

int Transfer::PollBudgetMs() const {
  // Long waits are cut into slices; a wake-up comes for cancellation, and
  // deadlines are met by the budget itself.
  auto until = Clock::now() + std::chrono::seconds(1);
  if (deadline_) until = std::min(until, *deadline_);
  if (auto dl = ctx_.Deadline()) until = std::min(until, *dl);
  auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

void Transfer::CollectDone() {
  int left = 0;
  while (CURLMsg* m = lib_.multi_info_read(h_.multi, &left)) {
    if (m->msg == CURLMSG_DONE) {
      done_ = true;
      result_ = m->data.result;
    }
  }
}

template <class Ready>
Status Transfer::Drive(Ready ready) {
  if (!attached_) return {};
  while (!ready() && !done_) {
    if (auto st = Check(); !st) return st;
    int running = 0;
    if (CURLMcode mc = lib_.multi_perform(h_.multi, &running); mc != CURLM_OK)
      return Fail(lib_.multi_strerror(mc));
    CollectDone();
    if (ready() || done_) break;
    if (CURLMcode mc = lib_.multi_poll(h_.multi, nullptr, 0, PollBudgetMs(), nullptr);
        mc != CURLM_OK)
      return Fail(lib_.multi_strerror(mc));
  }
  return {};
}

Status Transfer::AwaitHead() {
  if (failure_) return Fail(*failure_);
  if (auto st = Drive([this] { return head_done_; }); !st) {
    failure_ = st.error();
  } else if (!head_done_) {
    failure_ = result_ != CURLE_OK ? Error(TransportErrorOf(result_))
                                   : Error("malformed HTTP response");
  }
  if (failure_) {
    Release();
    return Fail(*failure_);
  }
  return {};
}

std::optional<std::string> Transfer::RedirectURL() const {
  char* url = nullptr;
  if (!attached_ || lib_.easy_getinfo(h_.easy, CURLINFO_REDIRECT_URL, &url) != CURLE_OK || !url)
    return std::nullopt;
  return std::string(url);
}

std::optional<std::size_t> Transfer::ContentLength() const {
  curl_off_t length = -1;
  if (!attached_ ||
      lib_.easy_getinfo(h_.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
      length < 0)
    return std::nullopt;
  return static_cast<std::size_t>(length);
}

Status Transfer::DriveInto(char* buf, std::size_t n, std::size_t& got) {
  direct_ = Direct{buf, n, 0};
  Status st = Drive([this] { return direct_.got > 0 || Buffered(); });
  got = direct_.got;
  direct_ = Direct{};
  return st;
}

Result<std::size_t> Transfer::Read(char* buf, std::size_t n) {
  if (failure_) return Fail(*failure_);
  if (n == 0) return 0;
  if (Buffered() || !done_) {
    // Checked before handing out what is buffered too, so that a cancelled
    // or expired call stops at once rather than after the buffer.
    Status st = Check();
    std::size_t direct = 0;
    if (st && !Buffered()) st = DriveInto(buf, n, direct);
    if (!st) {
      failure_ = st.error();
      Release();
      return Fail(*failure_);
    }
    if (direct > 0) return direct;
  }
  if (Buffered()) {
    std::size_t k = std::min(n, body_buf_.size() - body_pos_);
    std::memcpy(buf, body_buf_.data() + body_pos_, k);
    body_pos_ += k;
    return k;
  }
  if (result_ != CURLE_OK) failure_ = Error(TransportErrorOf(result_));
  Release();
  if (failure_) return Fail(*failure_);
  return 0;
}

std::string Transfer::TransportErrorOf(CURLcode rc) const {
  if (out_of_memory_) return "out of memory";
  std::string why = errbuf_[0] ? std::string(errbuf_) : std::string(lib_.easy_strerror(rc));
  while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
  return why;
}

void Transfer::Release() {
  if (!h_.easy) return;
  if (waker_) waker_->Disarm();
  on_cancel_ = Context::Registration();
  if (attached_) lib_.multi_remove_handle(h_.multi, h_.easy);
  attached_ = false;
  // libcurl points at the header list until the handle is detached.
  lib_.slist_free_all(header_list_);
  header_list_ = nullptr;
  pool_->Give(h_);
  h_ = Handles{};
}

// The callbacks run inside libcurl's C code, which no exception may cross:
// memory that cannot be had stops the transfer with an error instead
// (returning less than was given fails it with CURLE_WRITE_ERROR).
std::size_t Transfer::OnHeader(char* data, std::size_t size, std::size_t n, void* self) {
  auto* t = static_cast<Transfer*>(self);
  try {
    t->HeaderLine(std::string_view(data, size * n));
  } catch (const std::bad_alloc&) {
    t->out_of_memory_ = true;
    return 0;
  }
  return size * n;
}

std::size_t Transfer::OnBody(char* data, std::size_t size, std::size_t n, void* self) {
  auto* t = static_cast<Transfer*>(self);
  std::string_view rest(data, size * n);
  Direct& direct = t->direct_;
  if (direct.got < direct.room) {
    // Only armed with nothing buffered, so these bytes come first.
    const std::size_t k = std::min(rest.size(), direct.room - direct.got);
    std::memcpy(direct.buf + direct.got, rest.data(), k);
    direct.got += k;
    rest.remove_prefix(k);
    if (rest.empty()) return size * n;
  }
  if (t->body_pos_ == t->body_buf_.size()) {
    t->body_buf_.clear();
    t->body_pos_ = 0;
  }
  try {
    KeepBytes(t->body_buf_, rest);
  } catch (const std::bad_alloc&) {
    t->out_of_memory_ = true;
    return 0;
  }
  return size * n;
}

namespace {

using http::syntax::TrimOWS;

}  // namespace

void Transfer::HeaderLine(std::string_view line) {
  // After the head only trailers of a chunked body come; they are not kept.
  if (head_done_) return;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);

  if (line.starts_with("HTTP/")) {
    // Each block, interim 1xx ones included, starts afresh.
    pending_.clear();
    status_ = 0;
    reason_.clear();
    std::size_t sp = line.find(' ');
    if (sp == std::string_view::npos) return;
    std::string_view rest = line.substr(sp + 1);
    if (rest.size() < 3 || !std::all_of(rest.begin(), rest.begin() + 3,
                                        [](char c) { return c >= '0' && c <= '9'; }))
      return;
    status_ = (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
    reason_ = std::string(TrimOWS(rest.substr(3)));
    return;
  }
  if (line.empty()) {
    if (status_ < 200) return;
    for (auto& [name, value] : pending_) headers_.Add(name, value);
    pending_.clear();
    head_done_ = true;
    return;
  }
  if (line.front() == ' ' || line.front() == '\t') {
    // An obsolete folded line continues the previous field.
    if (!pending_.empty()) {
      pending_.back().second += ' ';
      pending_.back().second += TrimOWS(line);
    }
    return;
  }
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  pending_.emplace_back(std::string(TrimOWS(line.substr(0, colon))),
                        std::string(TrimOWS(line.substr(colon + 1))));
}

}  // namespace tavro::curl
