/*
 * Small text helpers for URLs and header syntax, used in building requests and in error messages.
 * A private scanner finds a URL's scheme and authority offsets, and the origin parser, the URL
 * check, the password masking and the Referer builder all work from those offsets, taking the host
 * after the last '@'. The rest check tokens and field values, quote text so that control
 * characters show as escapes, trim optional whitespace and name standard status codes.
 */
#include "http/http_syntax.h"
#include "base/ascii.h"

#include <algorithm>

namespace tavro::http::syntax {

namespace {

std::string LowerASCII(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), ascii::ToLower);
  return out;
}

using ascii::IsAlpha;
using ascii::IsDigit;

// The pieces of "scheme://userinfo@host:port/path?query#fragment" that the
// client looks at; offsets into the URL.
struct Layout {
  std::string_view scheme;       // as written; empty when there is none
  bool has_authority = false;    // "//" follows the scheme
  std::size_t authority_begin = 0;
  std::size_t authority_end = 0;
};

Layout Lay(std::string_view url) {
  Layout l;
  std::size_t i = 0;
  while (i < url.size() && (IsAlpha(url[i]) || (i > 0 && (IsDigit(url[i]) || url[i] == '+' ||
                                                          url[i] == '-' || url[i] == '.'))))
    ++i;
  if (i == 0 || i >= url.size() || url[i] != ':') return l;
  l.scheme = url.substr(0, i);
  if (url.substr(i + 1).starts_with("//")) {
    l.has_authority = true;
    // i + 3 skips the ':' and the two slashes.
    l.authority_begin = i + 3;
    l.authority_end = url.find_first_of("/?#", l.authority_begin);
    if (l.authority_end == std::string_view::npos) l.authority_end = url.size();
  }
  return l;
}

// Where the host begins inside the authority: after the last "@".
std::size_t HostBegin(std::string_view url, const Layout& l) {
  std::string_view authority = url.substr(l.authority_begin, l.authority_end - l.authority_begin);
  // The last '@' is taken, so a userinfo holding '@' still leaves the host after it; with no '@'
  // the host starts the authority.
  std::size_t at = authority.rfind('@');
  return at == std::string_view::npos ? l.authority_begin : l.authority_begin + at + 1;
}

}  // namespace

bool IsToken(std::string_view s) {
  constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  return !s.empty() && std::all_of(s.begin(), s.end(), [&](char c) {
    return IsAlpha(c) || IsDigit(c) || kSymbols.find(c) != std::string_view::npos;
  });
}

bool IsFieldValue(std::string_view s) {
  return std::none_of(s.begin(), s.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    // Tab is the only control character allowed; bytes from 0x80 up pass.
    return (b < 0x20 && b != '\t') || b == 0x7f;
  });
}

std::optional<Origin> ParseOrigin(std::string_view url) {
  Layout l = Lay(url);
  if (l.scheme.empty() || !l.has_authority) return std::nullopt;
  std::string_view hostport = url.substr(HostBegin(url, l), l.authority_end - HostBegin(url, l));
  Origin o{LowerASCII(l.scheme), "", ""};
  std::size_t colon = std::string_view::npos;
  // A bracketed IPv6 literal keeps its brackets in the host; only a ':' may follow the closing
  // bracket, and a missing ']' means no origin.
  if (hostport.starts_with('[')) {
    std::size_t close = hostport.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    o.host = LowerASCII(hostport.substr(0, close + 1));
    if (close + 1 < hostport.size()) {
      if (hostport[close + 1] != ':') return std::nullopt;
      colon = close + 1;
    }
  } else {
    colon = hostport.find(':');
    o.host = LowerASCII(hostport.substr(0, colon));
  }
  if (colon != std::string_view::npos) o.port = std::string(hostport.substr(colon + 1));
  if (o.port.empty()) o.port = o.scheme == "https" ? "443" : o.scheme == "http" ? "80" : "";
  return o;
}

Status CheckRequestURL(std::string_view url) {
  Layout l = Lay(url);
  std::string scheme = LowerASCII(l.scheme);
  if (scheme != "http" && scheme != "https")
    return Fail("unsupported protocol scheme " + Quote(scheme));
  auto origin = ParseOrigin(url);
  if (!origin || origin->host.empty()) return Fail("no Host in request URL");
  return {};
}

std::string StripPassword(std::string_view url) {
  Layout l = Lay(url);
  if (!l.has_authority) return std::string(url);
  std::size_t host = HostBegin(url, l);
  if (host == l.authority_begin) return std::string(url);
  std::string_view userinfo = url.substr(l.authority_begin, host - 1 - l.authority_begin);
  std::size_t colon = userinfo.find(':');
  if (colon == std::string_view::npos) return std::string(url);
  std::string out(url.substr(0, l.authority_begin + colon + 1));
  out += "***";
  out += url.substr(host - 1);
  return out;
}

std::string RefererOf(std::string_view url) {
  url = url.substr(0, url.find('#'));
  Layout l = Lay(url);
  if (!l.has_authority) return std::string(url);
  std::string out(url.substr(0, l.authority_begin));
  out += url.substr(HostBegin(url, l));
  return out;
}

std::string ErrorOp(std::string_view method) {
  // An empty method is shown as "Get", and a token has all but its first character lowered: "POST"
  // gives "Post".
  if (method.empty()) return "Get";
  // A method that is no token (an OpenAPI document chose it) is shown, not
  // laid out: its line ends would start lines of their own.
  if (!IsToken(method)) return Quote(method);
  std::string out(method);
  std::transform(out.begin() + 1, out.end(), out.begin() + 1, ascii::ToLower);
  return out;
}

std::string Quote(std::string_view s) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : s) {
    auto b = static_cast<unsigned char>(c);
    // Quote, backslash and the common line controls get short escapes; other control bytes and DEL
    // become \x with two lowercase hex digits, as "\x00" for a NUL byte; everything else, bytes
    // from 0x80 up included, is copied.
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (b < 0x20 || b == 0x7f) {
          out += "\\x";
          out += kHex[b >> 4];
          out += kHex[b & 0xf];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// Only space and tab count as optional whitespace here.
std::string_view TrimOWS(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Any code not listed gives an empty view, so a caller can tell an unknown code by its emptiness;
// the views point at string literals.
std::string_view StatusText(int status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Request Entity Too Large";
    case 414: return "Request URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Requested Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "";
  }
}

}  // namespace tavro::http::syntax
