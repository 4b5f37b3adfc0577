// What the typed and the plain client share: an HTTP client of their own
// with one overall time-out, the headers every request to the service
// carries, and the trimming of a configured server address.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "http/http.h"

namespace tavro::client {

// Covers connecting, the request, redirects and reading the whole answer.
inline constexpr std::chrono::seconds kTimeout{30};

// Makes an HTTP client with the given overall time-out; http::NewHTTPClient
// in the programs, a recording fake in tests.
using HTTPClientMaker = std::function<std::shared_ptr<http::Doer>(std::chrono::milliseconds)>;

// `server` without any trailing "/".
std::string_view TrimTrailingSlashes(std::string_view server);

// Sets Authorization (only for a non-empty token), Accept and
// Accept-Language (the current interface language), replacing any value
// the request had.
void SetServiceHeaders(http::Headers& h, std::string_view token);

}  // namespace tavro::client
