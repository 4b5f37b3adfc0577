// The Secret Service of the desktop session (GNOME Keyring, KeePassXC,
// KWallet) through libsecret. libsecret brings GLib and GIO, which the
// dynamic loader would otherwise map on every start, also for `--version`;
// so it is opened on the first call, and only when a session bus exists.
#pragma once

#include <chrono>

#include "creds/keyring.h"

namespace tavro::creds {

// Items carry the attributes "service" and "account", so that
// `secret-tool lookup service tavro account <account>` finds them.
class SecretServiceKeyring final : public Keyring {
 public:
  // A store that does not answer within `limit` (a locked keyring waiting
  // for a password prompt nobody sees) counts as a refusal.
  explicit SecretServiceKeyring(std::chrono::milliseconds limit = std::chrono::seconds(3))
      : limit_(limit) {}

  Result<std::string> Get(std::string_view service, std::string_view account) override;
  Status Set(std::string_view service, std::string_view account, std::string_view secret) override;
  Status Delete(std::string_view service, std::string_view account) override;

 private:
  std::chrono::milliseconds limit_;
};

// Whether a session bus is there to ask: DBUS_SESSION_BUS_ADDRESS, else the
// per-user bus socket "$XDG_RUNTIME_DIR/bus". Without either, D-Bus would
// try to start a bus of its own, which is never what a token lookup wants.
bool SessionBusAvailable();

}  // namespace tavro::creds
