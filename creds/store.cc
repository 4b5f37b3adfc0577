#include "creds/store.h"

#include <cstdlib>
#include <utility>

#include "config/file_lock.h"
#include "config/private_file.h"
#include "creds/token_file.h"

namespace tavro::creds {

namespace {

constexpr std::string_view kService = "tavro";

}  // namespace

const Error& ErrNoToken() {
  static const Error e("not signed in");
  return e;
}

std::string TokenKey(std::string_view server, std::string_view slug) {
  std::string key(server);
  key += '#';
  key += slug;
  return key;
}

std::string CredentialsFileBeside(const std::string& config_path) {
  return config::FolderOf(config_path) + "/credentials.json";
}

Store::Store(std::string file) : Store(std::move(file), SystemKeyring()) {}

Store::Store(std::string file, std::shared_ptr<Keyring> keyring)
    : file_(std::move(file)), keyring_(std::move(keyring)) {}

Result<std::string> Store::Get(std::string_view server, std::string_view slug) {
  if (const char* env = std::getenv("TAVRO_TOKEN"); env && *env) return std::string(env);
  const std::string key = TokenKey(server, slug);
  auto secret = keyring_->Get(kService, key);
  if (secret) return std::move(*secret);

  // No lock: the file is only ever replaced whole, so a reader sees either
  // the old or the new content.
  auto tokens = ReadTokenFile(file_);
  if (!tokens) return Fail(tokens.error());
  if (const std::string* token = tokens->find(key)) return *token;
  if (secret.error().Is(ErrNoEntry())) return Fail(ErrNoToken());
  return Fail(Error(secret.error().Text(), std::make_shared<const KeyringUnread>()));
}

Result<bool> Store::Set(std::string_view server, std::string_view slug, std::string_view token) {
  const std::string key = TokenKey(server, slug);
  if (keyring_->Set(kService, key, token)) {
    if (auto s = Drop(key); !s) return Fail(s.error());
    return false;
  }

  if (auto s = ChangeFile([&](TokenTable& tokens) {
        tokens[key] = std::string(token);
        return true;
      });
      !s)
    return Fail(s.error());
  return true;
}

Result<std::optional<Error>> Store::Delete(std::string_view server, std::string_view slug,
                                           const Held& signed_out) {
  const std::string key = TokenKey(server, slug);
  std::optional<Error> kept;
  if (signed_out.keyring && *signed_out.keyring)
    kept = DropFromKeyring(key, **signed_out.keyring);
  if (signed_out.file && *signed_out.file) {
    if (auto dropped = Drop(key, **signed_out.file); !dropped) return Fail(dropped.error());
  } else if (auto tokens = ReadTokenFile(file_); !tokens) {
    // A file that cannot be read fails the sign-out, whatever it held.
    return Fail(tokens.error());
  }
  return kept;
}

std::optional<Error> Store::DropFromKeyring(const std::string& key, std::string_view token) {
  // The credential store deletes an entry whatever it holds: it is read
  // first, a moment far shorter than the revocation before it, in which a
  // sign-in elsewhere may have put its own token there.
  const HeldToken now = InKeyring(key);
  if (!now) return now.error();
  if (*now != token) return std::nullopt;
  if (auto gone = keyring_->Delete(kService, key); !gone) return gone.error();
  return std::nullopt;
}

Status Store::Drop(const std::string& key, std::optional<std::string_view> only) {
  // Most keys were never in the file. Looking first without the locks keeps
  // a token that the credential store took from creating the file or its
  // lock; a key found absent here is absent at that moment, which is as good
  // as finding it absent under the lock.
  const auto holds = [&](const TokenTable& tokens) {
    const std::string* token = tokens.find(key);
    return token && (!only || *token == *only);
  };
  auto seen = ReadTokenFile(file_);
  if (!seen) return Fail(seen.error());
  if (!holds(*seen)) return {};
  return ChangeFile([&](TokenTable& tokens) { return holds(tokens) && tokens.fill().erase(key) != 0; });
}

Status Store::ChangeFile(const std::function<bool(TokenTable&)>& change) {
  std::lock_guard hold(mu_);
  auto lock = config::FileLock::Acquire(file_);
  if (!lock) return Fail(lock.error());
  auto tokens = ReadTokenFile(file_);
  if (!tokens) return Fail(tokens.error());
  if (!change(*tokens)) return {};
  return WriteTokenFile(file_, *tokens);
}

HeldToken Store::InKeyring(const std::string& key) {
  auto secret = keyring_->Get(kService, key);
  if (secret) return std::move(*secret);
  if (secret.error().Is(ErrNoEntry())) return std::nullopt;
  return Fail(secret.error());
}

Held Store::Holding(std::string_view server, std::string_view slug) {
  const std::string key = TokenKey(server, slug);
  Held held;
  held.keyring = InKeyring(key);
  held.file = [&]() -> HeldToken {
    auto tokens = ReadTokenFile(file_);
    if (!tokens) return Fail(tokens.error());
    if (const std::string* token = tokens->find(key)) return *token;
    return std::nullopt;
  }();
  return held;
}

Status Store::Restore(std::string_view server, std::string_view slug, const Held& held,
                      std::string_view token) {
  const std::string key = TokenKey(server, slug);
  // The credential store's failures are not reported, as in Set.
  auto in_keyring = keyring_->Get(kService, key);
  const bool took_it = in_keyring && *in_keyring == token;
  if (took_it) {
    if (held.keyring && *held.keyring)
      (void)keyring_->Set(kService, key, **held.keyring);
    else
      (void)keyring_->Delete(kService, key);
  }
  return ChangeFile([&](TokenTable& tokens) {
    const std::string* now = tokens.find(key);
    const bool held_one = held.file && *held.file;
    // Set took the file's token out when the credential store took the new one.
    const bool taken = took_it && !now && held_one;
    if (!(now && *now == token) && !taken) return false;
    if (held_one)
      tokens[key] = **held.file;
    else
      tokens.fill().erase(key);
    return true;
  });
}

}  // namespace tavro::creds
