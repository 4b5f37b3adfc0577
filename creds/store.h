// The workspaces' access tokens. A token is looked for in TAVRO_TOKEN, then
// in the operating system's credential store, then in the credentials file
// "credentials.json" beside the configuration file, where tokens go only
// when the credential store refuses them. Nothing is kept in memory: every
// lookup asks again.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/error.h"
#include "creds/keyring.h"

namespace tavro::creds {

// The answer of Get when no token is found anywhere ("not signed in");
// test with Error::Is.
const Error& ErrNoToken();

// The name of a token in the credential store and in the file: the server
// address as configured (a trailing "/" makes another key), "#", the
// workspace slug.
std::string TokenKey(std::string_view server, std::string_view slug);

// "credentials.json" in the folder of the configuration file `config_path`.
std::string CredentialsFileBeside(const std::string& config_path);

class Store {
 public:
  // `file` is the credentials file; the credential store is the system's.
  explicit Store(std::string file);
  Store(std::string file, std::shared_ptr<Keyring> keyring);

  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::string& File() const { return file_; }

  // TAVRO_TOKEN when set and not empty, whatever the server and slug; else
  // the stored token, or ErrNoToken. A credentials file that cannot be read
  // fails the lookup when the credential store has no entry.
  Result<std::string> Get(std::string_view server, std::string_view slug);

  // Keeps `token` in the credential store, or in the file when the store
  // refuses it; true when it went to the file (the sign-in tells the user
  // so). After success the token is in exactly one place. Only failures of
  // the file are reported.
  Result<bool> Set(std::string_view server, std::string_view slug, std::string_view token);

  // Removes the token from both places; a token stored nowhere is no error.
  Status Delete(std::string_view server, std::string_view slug);

 private:
  Status Drop(const std::string& key);

  const std::string file_;
  const std::shared_ptr<Keyring> keyring_;
  // Serialises this process's changes of the file; config::FileLock
  // serialises them with other processes'.
  std::mutex mu_;
};

}  // namespace tavro::creds
