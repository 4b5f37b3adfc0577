// Browser sign-in: trades a one-time code that the web application issues
// after the user approves, together with a verifier that never left this
// machine, for a workspace access token. The code comes back through a
// loopback callback, or the user pastes it when no browser can be used.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "api/gen/records.h"
#include "base/context.h"
#include "base/error.h"
#include "base/text_io.h"

namespace tavro::login {

// Opens an address in the browser and fails when no browser came up;
// OpenBrowser (login/browser.h) in both programs.
using Opener = std::function<Status(const std::string& address)>;

// The deadline of the browser wait and the token exchange when none is given.
inline constexpr std::chrono::minutes kDefaultTimeout{5};

struct LoginOptions {
  std::string Server;           // the configured server address
  std::string Workspace;        // proposed to the web application; empty: none
  bool NoBrowser = false;       // paste mode from the start
  io::Writer* Out = nullptr;  // instructions and prompt; null: not shown
  io::Reader* In = nullptr;   // the pasted code; null: nothing to read
  Opener Open;                  // unset counts as an opener that fails
  // Covers the browser wait and the token exchange, not the paste prompt;
  // zero or less means kDefaultTimeout.
  std::chrono::milliseconds Timeout{0};
};

// The user refused the sign-in in the browser: "denied".
const Error& ErrDenied();
// No loopback server or no browser: the sign-in goes on by pasting.
const Error& ErrNoBrowser();  // "no browser"

// Runs the whole exchange against opts.Server. On success the token, its
// key (with an id), the user and the workspace (with a slug) are all there;
// nothing is stored: that is the caller's step.
Result<api::CLIToken> Run(const Context& ctx, const LoginOptions& opts);

}  // namespace tavro::login
