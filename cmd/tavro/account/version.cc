// The versions of the program and of the service it talks to.
#include "cmd/tavro/account/commands.h"

#include <string>

#include "base/civil_time.h"
#include "base/safe_text.h"
#include "client/plain_client.h"
#include "cmd/tavro/app.h"
#include "cmd/tavro/session.h"
#include "http/url.h"
#include "i18n/i18n.h"

namespace tavro::cmd {

namespace {

using i18n::T;

// Needs only the configuration, not a sign-in: the revision is printed first, then the server is
// asked for its version through a client built with an empty token.
Status Version(const Env& env, const Context& ctx, const cli::Invocation& inv) {
  auto loaded = LoadSession(inv);
  if (!loaded) return Fail(loaded.error());
  const std::string& server = (*loaded)->cfg.server;
  *env.out << "tavro " << Revision() << '\n';
  // Flushed so the program's own line is out before the call to the server waits.
  env.out->flush();
  auto version = client::New(server, "").ServerVersion(ctx);
  if (!version) {
    *env.out << T("version.unreachable", url::Redact(server), version.error()) << '\n';
    // An unreachable server is reported as a line, and the command still succeeds.
    return {};
  }
  *env.out << SafeLine("server " + url::Redact(server) + ": " + version->Name + ' ' +
                       version->Version + " (" + version->RunEnv + ")")
           << '\n';
  return {};
}

}  // namespace

cli::Command VersionCommand(const Env& env) {
  return cli::Command{
      .name = "version",
      .usage = T("version.usage"),
      .action = [env](const Context& ctx, cli::Invocation& inv) {
        return Version(env, ctx, inv);
      },
  };
}

}  // namespace tavro::cmd
