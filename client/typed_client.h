// The typed service client for a server address and a token: every typed
// call of both programs goes through a client made here.
#pragma once

#include <string>
#include <string_view>

#include "api/client_base.h"
#include "api/gen/client.h"
#include "base/error.h"
#include "client/transport.h"
#include "http/curl_doer.h"

namespace tavro::client {

// The typed client's base address: `server` without trailing "/" and then
// without one final "/v1", because every typed path begins with "/v1".
// "https://host/api/v1/" gives "https://host/api".
std::string TypedBase(std::string_view server);

// Adds the bearer token (when not empty), Accept and Accept-Language to
// every request; never fails.
api::RequestEditorFn ServiceHeaders(std::string token);

// A typed client on TypedBase(server) with its own HTTP client, made by
// `make` with kTimeout, and the ServiceHeaders editor.
Result<api::ClientWithResponses> API(std::string_view server, std::string_view token,
                                     const HTTPClientMaker& make = http::NewHTTPClient);

}  // namespace tavro::client
