/*
 * Builds the raw Client through SetUpClient, then wraps it in the typed client, which holds it by
 * shared pointer; a setup error yields no client of either kind.
 */
#include "api/gen/client.h"

namespace tavro::api {

Result<Client> NewClient(std::string server, std::vector<ClientSetup> opts) {
  Client c;
  if (auto st = SetUpClient(c, std::move(server), std::move(opts)); !st) return Fail(st.error());
  return c;
}

Result<ClientWithResponses> NewClientWithResponses(std::string server,
                                                   std::vector<ClientSetup> opts) {
  auto c = NewClient(std::move(server), std::move(opts));
  if (!c) return Fail(c.error());
  ClientWithResponses typed;
  typed.ClientInterface = std::make_shared<Client>(std::move(*c));
  return typed;
}

}  // namespace tavro::api
