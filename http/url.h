// URLs as the REST client needs them: parsing with the strictness of a
// browser-grade parser, reference resolution and dot-segment removal by
// RFC 3986, and the two escapings of request building.
//
// Paths are held in their escaped form exactly as written, so "%2F" and
// "%2E%2E" inside a segment never turn into a separator or a dot segment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tavro::url {

struct URL {
  std::string scheme;  // lower case; empty for a relative reference
  // "//" was written; the host may still be empty ("file:///x").
  bool has_authority = false;
  // User name and password as written, escapes kept.
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::string host;  // host and optional ":port" as written, e.g. "[::1]:8080"
  std::string path;  // escaped
  std::optional<std::string> query;     // without "?", as written
  std::optional<std::string> fragment;  // without "#", escaped

  // The host without port and without the brackets of an IPv6 literal.
  std::string Hostname() const;
  // The digits after the host's final colon, or empty.
  std::string Port() const;

  // The URL recomposed from its components.
  std::string String() const;
  // String() with any password replaced by "xxxxx", for display.
  std::string Redacted() const;

  // The target of `ref` taken relative to this URL (RFC 3986, 5.2.2).
  URL ResolveReference(const URL& ref) const;
};

// Parses an absolute URL or a relative reference. Fails on malformed percent
// escapes, control characters, characters a host cannot hold, a port that
// is not all digits, and a relative reference whose first segment holds a
// colon. Bytes that a path may not hold raw (blanks, non-ASCII) are escaped.
Result<URL> Parse(std::string_view text);

// RFC 3986, 5.2.4, on an escaped path.
std::string RemoveDotSegments(std::string_view path);

// Escapes `s` to stand as one path segment: letters, digits and
// - . _ ~ $ & + : = @ stay; every other byte becomes %XX.
std::string EscapePathSegment(std::string_view s);
// Escapes `s` as a query name or value: letters, digits and - . _ ~ stay,
// a blank becomes "+", every other byte becomes %XX.
std::string EscapeQuery(std::string_view s);

// Decode %XX escapes; QueryUnescape also turns "+" into a blank.
Result<std::string> PathUnescape(std::string_view s);
Result<std::string> QueryUnescape(std::string_view s);

// `text` with its password hidden as in URL::Redacted; text that does not
// parse is returned as given.
std::string Redact(std::string_view text);

}  // namespace tavro::url
