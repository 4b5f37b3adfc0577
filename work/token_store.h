// The session's view of the credential store: the token of one server and
// workspace. The session reaches the store only through this interface, so
// tests can put a store of their own in its place.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "creds/store.h"

namespace tavro::work {

class TokenStore {
 public:
  virtual ~TokenStore() = default;

  // The token, or NoTokenError() (test with Is) when it is stored nowhere.
  virtual Result<std::string> Get(std::string_view server, std::string_view ws) const = 0;
  // True when the token went to the credentials file rather than the
  // system's credential store.
  virtual Result<bool> Set(std::string_view server, std::string_view ws,
                           std::string_view token) = 0;
  virtual Status Delete(std::string_view server, std::string_view ws) = 0;
  // What the store itself holds for the workspace, TAVRO_TOKEN aside, place
  // by place, for Restore.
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
