// What the session's sign-in needs of the browser sign-in exchange: its
// options and the exchange itself, which trades the user's approval for a
// workspace token. The session completes the options and runs the exchange
// through a replaceable function, so tests sign in without a browser.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "api/context.h"
#include "api/error.h"
#include "api/gen/records.h"

namespace tavro::work {

// Mirrors login::LoginOptions field for field; becomes an alias of it once
// the login package is part of the build.
struct LoginOptions {
  std::string Server;     // set by the session
  std::string Workspace;  // slug proposed to the web application; may be empty
  bool NoBrowser = false;
  std::ostream* Out = nullptr;
  std::istream* In = nullptr;
  std::function<Status(std::string_view url)> Open;
  std::chrono::milliseconds Timeout{0};  // zero: the session uses five minutes
};

using SignInExchange = std::function<Result<api::CLIToken>(const Context&, const LoginOptions&)>;

// The exchange the programs use (login::Run once that package is linked).
Result<api::CLIToken> RunSignInExchange(const Context& ctx, const LoginOptions& opts);

}  // namespace tavro::work
