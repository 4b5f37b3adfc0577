// The browser's way back: the loopback handler that accepts the one-time
// code for this sign-in's state, and the slot through which it reaches the
// waiting sign-in.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "login/loopback_server.h"

namespace tavro::login {

// Holds the first callback's outcome; later ones are dropped. Made shared
// because a cancellation may still reach it after the waiter has gone.
class CallbackSlot : public std::enable_shared_from_this<CallbackSlot> {
 public:
  // Keeps `outcome` unless one is already held; never blocks for long.
  void Offer(Result<std::string> outcome);

  // The code, ErrDenied (login/login.h), or, when `ctx` ends first, "<login.timeout>: "
  // and the context's error (which stays testable inside it).
  Result<std::string> Wait(const Context& ctx);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<Result<std::string>> outcome_;
};

// Answers a request to the loopback server. Only "/callback" with exactly
// `state` counts: it gets a small page in the user's language and its code
// (or, without one, ErrDenied) goes to `slot` once the page is sent.
// Anything else gets the plain 404 and changes nothing.
ServerAnswer AnswerCallback(const ServerRequest& req, std::string_view state,
                            const std::shared_ptr<CallbackSlot>& slot);

// True when `a` and `b` hold the same bytes; the time taken does not depend
// on where they differ, so the state cannot be guessed byte by byte.
bool SameSecret(std::string_view a, std::string_view b);

// The first value of `key` in a URL query ("" when absent), decoded.
std::string QueryValue(std::string_view query, std::string_view key);

// `text` with & ' < > " written as character references.
std::string EscapeHTML(std::string_view text);

}  // namespace tavro::login
