// Opening an address in the user's browser through the desktop's opener.
//
// Two callers want different things of it. An item's page is handed over
// and forgotten: the opener may run as long as the browser does. The
// sign-in needs to know that a browser came up, since its code comes back
// only through a browser on this machine; an opener that has no display to
// open one on (xdg-open over SSH ends with status 3 at once) must send it
// to the paste path instead of a wait of minutes. So the sign-in's opener
// gives the opener a moment to fail.
#pragma once

#include <chrono>
#include <string_view>

#include "base/error.h"

namespace tavro::login {

// How long the sign-in's opener waits for the opener to fail.
inline constexpr std::chrono::milliseconds kOpenerGrace{2000};

// Starts "xdg-open" with `address` as its one argument and does not wait
// for it (a background thread reaps it). Only http and https addresses with
// a host are opened: anything else could make the opener run a local file
// or a script. The error is the refusal or that of starting the program.
Status OpenBrowser(std::string_view address);

// OpenBrowser, then up to kOpenerGrace for the opener to end: one that ends
// in that time with a status other than 0 opened no browser, and that is
// the error. One still running then, or ended with 0, handed the address on.
Status OpenBrowserForSignIn(std::string_view address);

// With another opener program, looked up on PATH, and `grace` to fail in
// (zero: no wait).
Status OpenBrowserWith(const char* program, std::string_view address,
                       std::chrono::milliseconds grace = {});

}  // namespace tavro::login
