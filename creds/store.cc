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
  if (auto secret = keyring_->Get(kService, key)) return std::move(*secret);

  // No lock: the file is only ever replaced whole, so a reader sees either
  // the old or the new content.
  auto tokens = ReadTokenFile(file_);
  if (!tokens) return Fail(tokens.error());
  if (const std::string* token = tokens->find(key)) return *token;
  return Fail(ErrNoToken());
}

Result<bool> Store::Set(std::string_view server, std::string_view slug, std::string_view token) {
  const std::string key = TokenKey(server, slug);
  if (keyring_->Set(kService, key, token)) {
    if (auto s = Drop(key); !s) return Fail(s.error());
    return false;
  }

  std::lock_guard hold(mu_);
  auto lock = config::FileLock::Acquire(file_);
  if (!lock) return Fail(lock.error());
  auto tokens = ReadTokenFile(file_);
  if (!tokens) return Fail(tokens.error());
  (*tokens)[key] = std::string(token);
  if (auto s = WriteTokenFile(file_, *tokens); !s) return Fail(s.error());
  return true;
}

Status Store::Delete(std::string_view server, std::string_view slug) {
  const std::string key = TokenKey(server, slug);
  // The entry may well not exist; whatever the store says, the file is next.
  (void)keyring_->Delete(kService, key);
  return Drop(key);
}

Status Store::Drop(const std::string& key) {
  // Most keys were never in the file. Looking first without the locks keeps
  // a token that the credential store took from creating the file or its
  // lock; a key found absent here is absent at that moment, which is as good
  // as finding it absent under the lock.
  auto seen = ReadTokenFile(file_);
  if (!seen) return Fail(seen.error());
  if (!seen->find(key)) return {};

  std::lock_guard hold(mu_);
  auto lock = config::FileLock::Acquire(file_);
  if (!lock) return Fail(lock.error());
  auto tokens = ReadTokenFile(file_);
  if (!tokens) return Fail(tokens.error());
  if (tokens->fill().erase(key) == 0) return {};
  return WriteTokenFile(file_, *tokens);
}

}  // namespace tavro::creds
