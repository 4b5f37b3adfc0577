// Opening an address in the user's browser through the desktop's opener.
//
// Every caller needs to know whether a browser came up: the sign-in's code
// comes back only through a browser on this machine, and an item's page
// that opened nowhere must be shown as an address instead. An opener that
// has no display to open one on (xdg-open over SSH ends with status 3 at
// once) says so only by its exit status, so the opener is given a moment
// to fail; one that is still running then (a browser started in the
// foreground keeps its opener) handed the address on.
#pragma once

#include <chrono>
#include <string_view>

#include "base/error.h"

namespace tavro::login {

// How long the opener is given to fail.
inline constexpr std::chrono::milliseconds kOpenerGrace{2000};

// Starts "xdg-open" with `address` as its one argument (a background thread
// reaps it) and waits up to kOpenerGrace for it to end: one that ends in
// that time with a status other than 0 opened no browser, and that is the
// error. One still running then, or ended with 0, handed the address on;
// the wait ends as soon as the opener does. Only http and https addresses
// with a host are opened: anything else could make the opener run a local
// file or a script. The error is also the refusal or that of starting the
// program.
Status OpenBrowser(std::string_view address);

// With another opener program, looked up on PATH, and `grace` to fail in
// (zero: no wait).
Status OpenBrowserWith(const char* program, std::string_view address,
                       std::chrono::milliseconds grace = {});

}  // namespace tavro::login
