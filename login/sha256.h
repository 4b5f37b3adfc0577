// SHA-256 from the system's libcrypto, opened on first use. Linking it would
// make the dynamic loader map OpenSSL on every start of the programs, also
// for `--version`, while only the sign-in ever hashes anything.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace tavro::login {

// The 32-byte digest of `data`, or why libcrypto could not be used.
Result<std::string> Sha256(std::string_view data);

}  // namespace tavro::login
