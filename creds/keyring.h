// The operating system's credential store, reduced to what the token store
// needs: one secret per service and account. Any failure, a missing entry
// included, sends the caller to its fallback, so failures carry only text;
// a missing entry alone is also ErrNoEntry, for the caller that must tell
// an entry that is not there from one that could not be read.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tavro::creds {

// What Get answers for an account without an entry; test with Error::Is.
const Error& ErrNoEntry();

class Keyring {
 public:
  virtual ~Keyring() = default;

  virtual Result<std::string> Get(std::string_view service, std::string_view account) = 0;
  virtual Status Set(std::string_view service, std::string_view account, std::string_view secret) = 0;
  virtual Status Delete(std::string_view service, std::string_view account) = 0;
};

// The store of the desktop session this process runs in.
std::shared_ptr<Keyring> SystemKeyring();

}  // namespace tavro::creds
