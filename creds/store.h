// The workspaces' access tokens. A token is looked for in TAVRO_TOKEN, then
// in the operating system's credential store, then in the credentials file
// "credentials.json" beside the configuration file, where tokens go only
// when the credential store refuses them. Nothing is kept in memory: every
// lookup asks again.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "creds/keyring.h"
#include "creds/token_file.h"

namespace tavro::creds {

// The answer of Get when no token is found anywhere ("not signed in");
// test with Error::Is.
const Error& ErrNoToken();

// The detail of Get's error when the file has no token and the credential
// store could not be asked (no session bus, no answer in time, a refusal):
// a token may well be stored there, so this is not ErrNoToken. The error's
// text is the credential store's own; find the detail with Error::As.
struct KeyringUnread final : ErrorDetail {};

// The name of a token in the credential store and in the file: the server
// address as configured (a trailing "/" makes another key), "#", the
// workspace slug.
std::string TokenKey(std::string_view server, std::string_view slug);

// "credentials.json" in the folder of the configuration file `config_path`.
std::string CredentialsFileBeside(const std::string& config_path);

// What one place of the store held for a key: a token, nothing, or the
// error of a lookup that could not tell.
using HeldToken = Result<std::optional<std::string>>;

// What the store itself held for a key, TAVRO_TOKEN aside, place by place:
// for Restore to put back after a Set that must be undone, and for Delete
// to take out only the token that was signed out of.
struct Held {
  HeldToken keyring;
  HeldToken file;
};

class Store {
 public:
  // `file` is the credentials file; the credential store is the system's.
  explicit Store(std::string file);
  Store(std::string file, std::shared_ptr<Keyring> keyring);

  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::string& File() const { return file_; }

  // TAVRO_TOKEN when set and not empty, whatever the server and slug; else
  // the stored token, or ErrNoToken when the credential store has no entry
  // and neither has the file, or the KeyringUnread error when the store
  // could not be asked and the file has none. A credentials file that
  // cannot be read fails the lookup when the credential store gives no token.
  Result<std::string> Get(std::string_view server, std::string_view slug);

  // Keeps `token` in the credential store, or in the file when the store
  // refuses it; true when it went to the file (the sign-in tells the user
  // so). After success the token is in exactly one place. Only failures of
  // the file are reported.
  Result<bool> Set(std::string_view server, std::string_view slug, std::string_view token);

  // Takes out of each place the token that `signed_out` (Holding's, read
  // before the sign-out) found there, while that place still holds it: a
  // token put there since, by a sign-in meanwhile, stays, and so does
  // whatever a place holds whose lookup failed. A token stored nowhere is
  // no error. A credentials file that cannot be read or written is the
  // error, and then the file keeps its tokens; the credential store's
  // failure to give up its token (a refusal, or no answer to the lookup
  // that must come first) is the value, and the token stays there.
  Result<std::optional<Error>> Delete(std::string_view server, std::string_view slug,
                                      const Held& signed_out);

  // What each place holds now, TAVRO_TOKEN aside.
  Held Holding(std::string_view server, std::string_view slug);

  // Undoes a Set of `token` that followed Holding's `held`: a place that
  // holds `token` gets back what it held, or loses it when it held nothing
  // or could not be read (a revoked token is of no use there), and the file
  // gets back a token that Set took out of it when the credential store
  // took `token`. A place whose lookup failed is never emptied of anything
  // else, and what another process has put in a place since stays. Only
  // failures of the file are reported.
  Status Restore(std::string_view server, std::string_view slug, const Held& held,
                 std::string_view token);

 private:
  // Takes `key` out of the file; with `only`, only while it holds that token.
  Status Drop(const std::string& key, std::optional<std::string_view> only = std::nullopt);
  // What the credential store holds for `key`.
  HeldToken InKeyring(const std::string& key);
  // Takes `key` out of the credential store while it holds `token`: the
  // store's failure, if any.
  std::optional<Error> DropFromKeyring(const std::string& key, std::string_view token);
  // Under both locks: reads the file's tokens, lets `change` change them,
  // and writes them back when it says it did.
  Status ChangeFile(const std::function<bool(TokenTable&)>& change);

  const std::string file_;
  const std::shared_ptr<Keyring> keyring_;
  // Serialises this process's changes of the file; config::FileLock
  // serialises them with other processes'.
  std::mutex mu_;
};

}  // namespace tavro::creds
