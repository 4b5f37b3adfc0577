// Until the credential store package is part of the build, the session gets
// the token from TAVRO_TOKEN alone and cannot keep one. Linking the package
// replaces this file with an adapter over creds::Store.
#include "work/token_store.h"

#include <cstdlib>

namespace tavro::work {

namespace {

class EnvironmentTokenStore : public TokenStore {
 public:
  explicit EnvironmentTokenStore(std::string file) : file_(std::move(file)) {}

  Result<std::string> Get(std::string_view, std::string_view) const override {
    const char* token = std::getenv("TAVRO_TOKEN");
    if (token && *token) return std::string(token);
    return Fail(NoTokenError());
  }
  Result<bool> Set(std::string_view, std::string_view, std::string_view) override {
    return Fail("no credential store in this build");
  }
  Status Delete(std::string_view, std::string_view) override { return {}; }
  const std::string& File() const override { return file_; }

 private:
  std::string file_;
};

}  // namespace

const tavro::Error& NoTokenError() {
  static const tavro::Error error("not signed in");
  return error;
}

std::shared_ptr<TokenStore> NewTokenStore(std::string file) {
  return std::make_shared<EnvironmentTokenStore>(std::move(file));
}

}  // namespace tavro::work
