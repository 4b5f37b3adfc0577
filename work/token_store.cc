// The session's token store is the credential store of the programs.
#include "work/token_store.h"

#include "creds/store.h"

namespace tavro::work {

namespace {

class CredentialStore : public TokenStore {
 public:
  explicit CredentialStore(std::string file) : store_(std::move(file)) {}
  Result<std::string> Get(std::string_view server, std::string_view ws) const override {
    return store_.Get(server, ws);
  }
  Result<bool> Set(std::string_view server, std::string_view ws,
                   std::string_view token) override {
    return store_.Set(server, ws, token);
  }
  Result<std::optional<tavro::Error>> Delete(std::string_view server, std::string_view ws,
                                              const creds::Held& signed_out) override {
    return store_.Delete(server, ws, signed_out);
  }
  creds::Held Holding(std::string_view server, std::string_view ws) const override {
    return store_.Holding(server, ws);
  }
  Status Restore(std::string_view server, std::string_view ws, const creds::Held& held,
                 std::string_view token) override {
    return store_.Restore(server, ws, held, token);
  }
  const std::string& File() const override { return store_.File(); }

 private:
  // Lookups read the file or the system store; nothing the session can see changes.
  mutable creds::Store store_;
};

}  // namespace

const tavro::Error& NoTokenError() { return creds::ErrNoToken(); }

std::shared_ptr<TokenStore> NewTokenStore(std::string file) {
  return std::make_shared<CredentialStore>(std::move(file));
}

}  // namespace tavro::work
