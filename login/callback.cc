#include "login/callback.h"

#include "http/url.h"
#include "i18n/i18n.h"
#include "login/login.h"

namespace tavro::login {

void CallbackSlot::Offer(Result<std::string> outcome) {
  {
    std::lock_guard lock(mu_);
    if (outcome_) return;
    outcome_ = std::move(outcome);
  }
  cv_.notify_all();
}

Result<std::string> CallbackSlot::Wait(const Context& ctx) {
  // Deadlines do not fire cancellation callbacks; waiting until the
  // deadline covers them, and this wakes the wait for a cancellation.
  std::weak_ptr<CallbackSlot> weak = weak_from_this();
  auto wake = ctx.OnCancel([weak] {
    if (auto self = weak.lock()) {
      // Passing through the lock keeps the wake-up from falling between the
      // waiter's look at the context and its wait.
      { std::lock_guard lock(self->mu_); }
      self->cv_.notify_all();
    }
  });
  const auto deadline = ctx.Deadline();
  std::unique_lock lock(mu_);
  while (!outcome_) {
    if (auto err = ctx.Err()) return Fail(Wrap(i18n::T("login.timeout"), *err));
    if (deadline)
      cv_.wait_until(lock, *deadline);
    else
      cv_.wait(lock);
  }
  return *outcome_;
}

ServerAnswer AnswerCallback(const ServerRequest& req, std::string_view state,
                            const std::shared_ptr<CallbackSlot>& slot) {
  static const ServerAnswer kNotFound{
      .status = 404, .content_type = "text/plain; charset=utf-8", .body = "404 page not found\n"};
  auto target = url::Parse(req.target);
  if (!target) return kNotFound;
  auto path = url::PathUnescape(target->path);
  if (!path || *path != "/callback") return kNotFound;
  const std::string_view query = target->query ? std::string_view(*target->query) : "";
  if (!SameSecret(QueryValue(query, "state"), state)) return kNotFound;

  std::string code = QueryValue(query, "code");
  Result<std::string> outcome = code;
  std::string message;
  if (code.empty()) {
    outcome = Fail(ErrDenied());
    message = i18n::T("login.browserDenied");
  } else {
    message = i18n::T("login.browserDone");
  }
  ServerAnswer page;
  page.content_type = "text/html; charset=utf-8";
  page.body =
      "<!doctype html><meta charset=utf-8><title>Tavro</title>"
      "<body style=\"font:16px system-ui;margin:4em auto;max-width:30em\"><p>" +
      EscapeHTML(message) + "</p>";
  page.then = [slot, outcome = std::move(outcome)] { slot->Offer(outcome); };
  return page;
}

bool SameSecret(std::string_view a, std::string_view b) {
  // The length is no secret: every state has 32 digits.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string QueryValue(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // A ";" no longer separates pairs, and a pair holding one is ignored
    // rather than read in a way that a proxy in between might not share.
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    std::size_t eq = pair.find('=');
    auto name = url::QueryUnescape(pair.substr(0, eq));
    if (!name || *name != key) continue;
    if (eq == std::string_view::npos) return "";
    auto value = url::QueryUnescape(pair.substr(eq + 1));
    if (value) return *value;
  }
  return "";
}

std::string EscapeHTML(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&#34;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace tavro::login
