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

#include "api/gen/records.h"
#include "base/context.h"
#include "base/error.h"
#include "login/login.h"

namespace tavro::work {

using LoginOptions = login::LoginOptions;

using SignInExchange = std::function<Result<api::CLIToken>(const Context&, const LoginOptions&)>;

// The exchange the programs use: the browser sign-in of package login.
Result<api::CLIToken> RunSignInExchange(const Context& ctx, const LoginOptions& opts);

}  // namespace tavro::work
