/*
 * Supplies the session's default sign-in exchange by forwarding to login::Run.
 */
#include "work/sign_in_exchange.h"

namespace tavro::work {

Result<api::CLIToken> RunSignInExchange(const Context& ctx, const LoginOptions& opts) {
  return login::Run(ctx, opts);
}

}  // namespace tavro::work
