#include "work/sign_in_exchange.h"

namespace tavro::work {

Result<api::CLIToken> RunSignInExchange(const Context&, const LoginOptions&) {
  return Fail("browser sign-in is not part of this build");
}

}  // namespace tavro::work
