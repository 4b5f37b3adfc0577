// The small rules of HTTP messages and URLs that the HTTP client checks
// before anything is sent, and the way its errors name a request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tavro::http::syntax {

// A token: the form of methods and header field names.
bool IsToken(std::string_view s);
// A header field value: no control characters other than the tab.
bool IsFieldValue(std::string_view s);
// `s` without the blanks and tabs that may surround a header field's value
// or the parts of one.
std::string_view TrimOWS(std::string_view s);
// The standard reason phrase of a status code, or "" for an unknown code.
std::string_view StatusText(int status);

// Scheme and host of an absolute URL in lower case, and its port, the
// scheme's default when none is written.
struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  friend bool operator==(const Origin&, const Origin&) = default;
};
std::optional<Origin> ParseOrigin(std::string_view url);

// Refuses a URL that no HTTP request can go to: a scheme other than http or
// https, or no host.
Status CheckRequestURL(std::string_view url);

// The URL with its password, if any, shown as "***".
std::string StripPassword(std::string_view url);
// The URL as a Referer field names it: without user information or fragment.
std::string RefererOf(std::string_view url);

// The method as an error text begins with it: "Get", "Post", "Delete"; a
// method that is no token in double quotes, as Quote has it.
std::string ErrorOp(std::string_view method);
// `s` in double quotes, with quotes, backslashes and control bytes escaped.
std::string Quote(std::string_view s);

}  // namespace tavro::http::syntax
