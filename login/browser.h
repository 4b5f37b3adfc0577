// Opening an address in the user's browser through the desktop's opener.
#pragma once

#include <string_view>

#include "base/error.h"

namespace tavro::login {

// Starts "xdg-open" with `address` as its one argument and does not wait
// for it (a background thread reaps it). Only http and https addresses with
// a host are opened: anything else could make the opener run a local file
// or a script. The error is the refusal or that of starting the program.
Status OpenBrowser(std::string_view address);

// OpenBrowser with another opener program, looked up on PATH.
Status OpenBrowserWith(const char* program, std::string_view address);

}  // namespace tavro::login
