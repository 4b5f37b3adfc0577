// The programs' HTTP client, on libcurl (loaded when the first request goes
// out). It behaves as the service's other clients expect of an HTTP client:
// - the request goes out as built: no Accept, Expect, User-Agent or
//   Content-Type of its own; a body-less POST, PUT or PATCH says
//   "Content-Length: 0"; header fields with control characters or names that
//   are not tokens are refused before anything is sent;
// - Do returns once the head of the final answer is in; the body is read
//   from the network as the caller reads it, so an event stream arrives
//   piece by piece; closing the body early aborts the transfer;
// - redirects are followed up to ten requests in a row: 301, 302 and 303 of
//   a GET or HEAD, 307 and 308 of any method, which repeat method and body;
//   a 301, 302 or 303 of another method (which would turn a change into a
//   GET) is returned as the answer; credentials and cookies are not sent to
//   another scheme, host or port;
// - proxies come from the environment, except for loopback hosts; HTTPS is
//   verified against the system's certificates; gzip is asked for and
//   decoded as the body is read unless the caller asked for an encoding
//   itself, so that how much of an answer is held is the reader's to bound
//   (ReadAll);
// - failures read as `Post "URL": <reason>`; a cancelled or expired request
//   context ends Do or a body read at once with an error that Is the
//   context's; the client's own time-out reads
//   `Get "URL": context deadline exceeded (Client.Timeout exceeded while
//   awaiting headers)`.
// A client may be used from many threads at once.
#pragma once

#include <chrono>
#include <memory>

#include "http/default_doer.h"
#include "http/http.h"

namespace tavro::http {

// Every exchange, from connecting through redirects to the last byte of the
// answer's body, must end within `timeout`; zero means no limit.
std::shared_ptr<Doer> NewHTTPClient(std::chrono::milliseconds timeout);

}  // namespace tavro::http
