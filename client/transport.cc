#include "client/transport.h"

#include <string>

#include "i18n/i18n.h"

namespace tavro::client {

std::string_view TrimTrailingSlashes(std::string_view server) {
  while (!server.empty() && server.back() == '/') server.remove_suffix(1);
  return server;
}

void SetServiceHeaders(http::Headers& h, std::string_view token) {
  if (!token.empty()) h.Set("Authorization", "Bearer " + std::string(token));
  h.Set("Accept", "application/json");
  // Read per request: start-up settles the language before the first one.
  h.Set("Accept-Language", i18n::Lang());
}

}  // namespace tavro::client
