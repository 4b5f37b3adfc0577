/*
 * Both helpers load the session from the server and ws options; ConnectedSession then connects it,
 * turning a failed connect into its error.
 */
#include "cmd/tavro/session.h"

namespace tavro::cmd {

Result<SessionPtr> LoadSession(const cli::Invocation& inv) {
  return work::Session::Load(inv.String("server"), inv.String("ws"));
}

Result<SessionPtr> ConnectedSession(const cli::Invocation& inv) {
  auto session = LoadSession(inv);
  if (!session) return session;
  if (auto st = (*session)->Connect(); !st) return Fail(st.error());
  return session;
}

}  // namespace tavro::cmd
