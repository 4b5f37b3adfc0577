// The session's view of the credential store: the token of one server and
// workspace. The session reaches the store only through this interface, so
// tests can put a store of their own in its place.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "creds/store.h"

namespace tavro::work {

class TokenStore {
 public:
  virtual ~TokenStore() = default;

  // The token, or NoTokenError() (test with Is) when it is stored nowhere,
  // or an error with creds::KeyringUnread when the keyring could not be
  // asked and the file has none.
  virtual Result<std::string> Get(std::string_view server, std::string_view ws) const = 0;
  // True when the token went to the credentials file rather than the
  // system's credential store.
  virtual Result<bool> Set(std::string_view server, std::string_view ws,
                           std::string_view token) = 0;
  // Takes out of each place the token that `signed_out` found there, while
  // it is still there (creds::Store::Delete): the keyring's failure to give
  // it up is the value.
  virtual Result<std::optional<tavro::Error>> Delete(std::string_view server,
                                                     std::string_view ws,
                                                     const creds::Held& signed_out) = 0;
  // What the store itself holds for the workspace, TAVRO_TOKEN aside, place
  // by place, for Restore and Delete.
  virtual creds::Held Holding(std::string_view server, std::string_view ws) const = 0;
  // Undoes a Set of `token` that followed Holding's `held`
  // (creds::Store::Restore): never empties a place of what it could not read.
  virtual Status Restore(std::string_view server, std::string_view ws, const creds::Held& held,
                         std::string_view token) = 0;
  // Path of the credentials file.
  virtual const std::string& File() const = 0;
};

// The store's error for a token found nowhere.
const tavro::Error& NoTokenError();

// The credential store whose file is `file`.
std::shared_ptr<TokenStore> NewTokenStore(std::string file);

}  // namespace tavro::work
