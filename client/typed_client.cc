/*
 * Builds the typed service client. API gives api::NewClientWithResponses the TypedBase address, an
 * HTTP client made with kTimeout, and an editor that sets the service headers on each request.
 */
#include "client/typed_client.h"

#include <utility>

namespace tavro::client {

std::string TypedBase(std::string_view server) {
  std::string_view base = TrimTrailingSlashes(server);
  if (base.size() >= 3 && base.ends_with("/v1")) base.remove_suffix(3);
  return std::string(base);
}

api::RequestEditorFn ServiceHeaders(std::string token) {
  return [token = std::move(token)](const Context&, http::Request& req) -> ::tavro::Status {
    SetServiceHeaders(req.headers, token);
    return {};
  };
}

Result<api::ClientWithResponses> API(std::string_view server, std::string_view token,
                                     const HTTPClientMaker& make) {
  return api::NewClientWithResponses(TypedBase(server),
                                     {api::WithHTTPClient(make(kTimeout)),
                                      api::WithRequestEditorFn(ServiceHeaders(std::string(token)))});
}

}  // namespace tavro::client
