/*
 * Parses URL text into the URL struct's components, puts them back together, resolves references,
 * and escapes or unescapes path and query text. Parse runs ParseInto, which splits off the
 * fragment, then the scheme, the query and the authority, in that order. Each piece is checked
 * with CheckEscapes in one of three modes before it is stored, and path and fragment are stored
 * after NormalizeEscaped. ResolveReference combines two parsed URLs through Merge and
 * RemoveDotSegments, and String rebuilds the text from the stored pieces. All state lives in the
 * URL values.
 */
#include "http/url.h"

#include "base/ascii.h"
#include "http/http_syntax.h"

#include <cstdio>

namespace tavro::url {

namespace {

using ascii::IsAlnum;
using ascii::IsHex;

// Any byte that is not 0-9 or a-f is read as A-F, so every caller here reaches it only after
// CheckEscapes has confirmed both digits.
int Unhex(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Tab, newline and DEL count; bytes of 0x80 and up do not, so UTF-8 text passes.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Upper-case digits, high nibble first: a blank gives "%20", and 0xC3 gives "%C3".
void AppendEscaped(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

using http::syntax::Quote;

// Bytes a host may hold unescaped. Beyond the RFC's reg-name this admits
// the port's colon, the brackets of IPv6 literals, and < > " which would
// otherwise need escapes that hosts cannot use for ASCII.
bool HostByteAllowed(unsigned char c) {
  if (IsAlnum(c) || c >= 0x80) return true;
  switch (c) {
    case '-': case '_': case '.': case '~': case '!': case '$': case '&': case '\'':
    case '(': case ')': case '*': case '+': case ',': case ';': case '=': case ':':
    case '[': case ']': case '<': case '>': case '"':
      return true;
    default:
      return false;
  }
}

// Bytes a path or fragment may hold unescaped.
bool PathByteAllowed(unsigned char c) {
  if (IsAlnum(c)) return true;
  switch (c) {
    case '-': case '_': case '.': case '~': case '!': case '$': case '&': case '\'':
    case '(': case ')': case '*': case '+': case ',': case ';': case '=': case ':':
    // '%' is kept so NormalizeEscaped leaves already-checked escapes alone; '?', '#', blanks and
    // bytes of 0x80 and up are missing here and get escaped.
    case '@': case '[': case ']': case '/': case '%':
      return true;
    default:
      return false;
  }
}

enum class Mode { kPlain, kHost, kZone };

std::string EscapeErrorText(std::string_view s, std::size_t i) {
  return "invalid URL escape " + Quote(s.substr(i, 3));
}

// Checks the escapes of `s`; returns the reason when one is bad. Hosts may
// escape only non-ASCII bytes and "%25"; an IPv6 zone may escape any byte a
// host could hold raw, and a blank.
std::optional<std::string> CheckEscapes(std::string_view s, Mode mode) {
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    if (c == '%') {
      // Needs two hex digits inside the text, so "%4" at the end fails, and so does "%G1".
      if (i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2]))
        return EscapeErrorText(s, i);
      unsigned char v = Unhex(s[i + 1]) << 4 | Unhex(s[i + 2]);
      bool pct25 = v == '%';
      // In a host "%41" fails, while "%C3" and "%25" pass.
      if (mode == Mode::kHost && v < 0x80 && !pct25) return EscapeErrorText(s, i);
      if (mode == Mode::kZone && !pct25 && v != ' ' && !HostByteAllowed(v))
        return EscapeErrorText(s, i);
      i += 3;
      continue;
    }
    // In a host a raw blank or '/' fails here; kPlain never checks raw bytes.
    if (mode != Mode::kPlain && !HostByteAllowed(c))
      return "invalid character " + Quote(s.substr(i, 1)) + " in host name";
    ++i;
  }
  return std::nullopt;
}

// Escapes the bytes that may not stand raw, keeping every existing escape.
std::string NormalizeEscaped(std::string_view s, bool allow_question_mark) {
  std::string out;
  out.reserve(s.size());
  // Every caller runs CheckEscapes first, so existing escapes pass through unchanged: "a b%2F"
  // becomes "a%20b%2F".
  for (unsigned char c : s) {
    if (PathByteAllowed(c) || (allow_question_mark && c == '?'))
      out += static_cast<char>(c);
    else
      AppendEscaped(out, c);
  }
  return out;
}

bool ValidOptionalPort(std::string_view colon_port) {
  // An empty port and a lone ":" both pass; ":80" passes and ":8o" fails.
  if (colon_port.empty()) return true;
  if (colon_port[0] != ':') return false;
  for (char c : colon_port.substr(1))
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<std::string> CheckHost(std::string_view host) {
  // For "[fe80::1%25en0]:80" the port ":80" is checked, then "[fe80::1" and "]:80" are checked in
  // kHost mode and "%25en0" in kZone mode.
  if (host.starts_with('[')) {
    std::size_t close = host.rfind(']');
    if (close == std::string_view::npos) return "missing ']' in host";
    std::string_view colon_port = host.substr(close + 1);
    if (!ValidOptionalPort(colon_port))
      return "invalid port " + Quote(colon_port) + " after host";
    std::size_t zone = host.substr(0, close).find("%25");
    if (zone != std::string_view::npos) {
      if (auto e = CheckEscapes(host.substr(0, zone), Mode::kHost)) return e;
      if (auto e = CheckEscapes(host.substr(zone, close - zone), Mode::kZone)) return e;
      return CheckEscapes(host.substr(close), Mode::kHost);
    }
  } else if (std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    std::string_view colon_port = host.substr(colon);
    if (!ValidOptionalPort(colon_port))
      return "invalid port " + Quote(colon_port) + " after host";
  }
  // Without a zone the whole host, brackets and port included, is checked in kHost mode.
  return CheckEscapes(host, Mode::kHost);
}

// '@' passes because ParseAuthority splits at the last '@', so "a@b@host" has userinfo "a@b"; the
// escapes that '%' starts are checked afterwards.
bool ValidUserinfo(std::string_view s) {
  for (unsigned char c : s) {
    if (IsAlnum(c)) continue;
    switch (c) {
      case '-': case '.': case '_': case ':': case '~': case '!': case '$': case '&':
      case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
      case '%': case '@':
        continue;
      default:
        return false;
    }
  }
  return true;
}

std::optional<std::string> ParseAuthority(std::string_view authority, URL& u) {
  std::size_t at = authority.rfind('@');
  std::string_view host =
      at == std::string_view::npos ? authority : authority.substr(at + 1);
  if (auto e = CheckHost(host)) return e;
  u.host = host;
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view userinfo = authority.substr(0, at);
  if (!ValidUserinfo(userinfo)) return "net/url: invalid userinfo";
  // The first colon splits name from password, so the password may hold colons; "@host" gives an
  // empty username and "u:@host" an empty password, and both are stored.
  std::size_t colon = userinfo.find(':');
  std::string_view name = userinfo.substr(0, colon);
  if (auto e = CheckEscapes(name, Mode::kPlain)) return e;
  u.username = std::string(name);
  if (colon != std::string_view::npos) {
    std::string_view pass = userinfo.substr(colon + 1);
    if (auto e = CheckEscapes(pass, Mode::kPlain)) return e;
    u.password = std::string(pass);
  }
  return std::nullopt;
}

// Splits off a leading "scheme:". A text whose first character cannot
// begin a scheme, or that meets any other character before a colon, has
// no scheme; a leading colon is an error.
std::optional<std::string> SplitScheme(std::string_view text, std::string& scheme,
                                       std::string_view& rest) {
  // Every return without a scheme leaves `rest` as the whole text; `text` is a copy, so the caller
  // may pass its own view as both.
  rest = text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = text[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) continue;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      // "1a:b" therefore has no scheme, and later fails the first-segment colon check.
      if (i == 0) return std::nullopt;
      continue;
    }
    if (c == ':') {
      if (i == 0) return "missing protocol scheme";
      scheme.clear();
      for (char sc : text.substr(0, i))
        scheme += (sc >= 'A' && sc <= 'Z') ? static_cast<char>(sc - 'A' + 'a') : sc;
      rest = text.substr(i + 1);
    }
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> ParseInto(std::string_view text, URL& u) {
  for (unsigned char c : text)
    if (IsControl(c)) return "net/url: invalid control character in URL";

  std::string_view rest = text;
  // The fragment is split off first, so a '?' after '#' belongs to the fragment, where it may
  // stand raw.
  if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    std::string_view frag = rest.substr(hash + 1);
    if (auto e = CheckEscapes(frag, Mode::kPlain)) return e;
    u.fragment = NormalizeEscaped(frag, true);
    rest = rest.substr(0, hash);
  }

  if (auto e = SplitScheme(rest, u.scheme, rest)) return e;

  // The query is stored as written, without escape checks or escaping.
  if (std::size_t q = rest.find('?'); q != std::string_view::npos) {
    u.query = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }

  if (!rest.starts_with('/') && u.scheme.empty()) {
    // "cache_object:foo/bar" must not pass for a relative path.
    std::string_view segment = rest.substr(0, rest.find('/'));
    if (segment.find(':') != std::string_view::npos)
      return "first path segment in URL cannot contain colon";
  }

  // Without a scheme, "///x" is a path rather than an empty authority.
  if (rest.starts_with("//") && (!u.scheme.empty() || !rest.starts_with("///"))) {
    std::string_view authority = rest.substr(2);
    std::size_t slash = authority.find('/');
    rest = slash == std::string_view::npos ? std::string_view() : authority.substr(slash);
    authority = authority.substr(0, slash);
    u.has_authority = true;
    if (auto e = ParseAuthority(authority, u)) return e;
  }

  // "/a b" becomes "/a%20b", while "%2F" stays as written.
  if (auto e = CheckEscapes(rest, Mode::kPlain)) return e;
  u.path = NormalizeEscaped(rest, false);
  return std::nullopt;
}

void PopLastSegment(std::string& out) {
  // The slash goes too, or everything when there is none: "/a/b" becomes "/a".
  std::size_t slash = out.rfind('/');
  out.erase(slash == std::string::npos ? 0 : slash);
}

// RFC 3986, 5.2.3.
std::string Merge(const URL& base, std::string_view ref_path) {
  if (base.has_authority && base.path.empty()) {
    std::string out = "/";
    out += ref_path;
    return out;
  }
  std::size_t slash = base.path.rfind('/');
  std::string out = slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1);
  out += ref_path;
  return out;
}

template <bool kPlusIsBlank>
Result<std::string> Unescape(std::string_view s) {
  // Validating first ensures every '%' has two hex digits after it, so s[i+1] and s[i+2] stay in
  // range.
  if (auto e = CheckEscapes(s, Mode::kPlain)) return Fail(*e);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      out += static_cast<char>(Unhex(s[i + 1]) << 4 | Unhex(s[i + 2]));
      i += 2;
    } else if (kPlusIsBlank && s[i] == '+') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

Result<URL> Parse(std::string_view text) {
  URL u;
  if (auto reason = ParseInto(text, u)) return Fail("parse " + Quote(text) + ": " + *reason);
  return u;
}

std::string URL::Hostname() const {
  std::string_view h = host;
  // Between '[' and the first ']', escapes kept: "[::1]:8080" gives "::1".
  if (h.starts_with('[')) {
    std::size_t close = h.find(']');
    return std::string(close == std::string_view::npos ? h.substr(1) : h.substr(1, close - 1));
  }
  // "h:80" gives "h"; a host without a colon comes back whole.
  return std::string(h.substr(0, h.rfind(':')));
}

std::string URL::Port() const {
  std::string_view h = host;
  std::size_t colon = h.rfind(':');
  if (colon == std::string_view::npos) return "";
  // A colon before the last ']' lies inside an IPv6 literal, so "[::1]" has no port, while "h:"
  // gives an empty one.
  if (h.starts_with('[') && h.rfind(']') > colon) return "";
  std::string_view port = h.substr(colon + 1);
  return ValidOptionalPort(h.substr(colon)) ? std::string(port) : "";
}

std::string URL::String() const {
  std::string out;
  if (!scheme.empty()) out += scheme + ":";
  if (has_authority) {
    out += "//";
    if (username) {
      out += *username;
      if (password) out += ":" + *password;
      out += '@';
    }
    out += host;
    if (!path.empty() && !path.starts_with('/')) out += '/';
  } else if (scheme.empty()) {
    // A colon in the first segment would read back as a scheme.
    std::string_view first = std::string_view(path).substr(0, path.find('/'));
    if (first.find(':') != std::string_view::npos) out += "./";
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::string URL::Redacted() const {
  // Only the password is hidden; the username stays.
  if (!password) return String();
  URL copy = *this;
  copy.password = "xxxxx";
  return copy.String();
}

URL URL::ResolveReference(const URL& ref) const {
  URL t;
  // "//h/x" keeps its own authority and path and takes this URL's scheme.
  if (!ref.scheme.empty() || ref.has_authority) {
    t = ref;
    t.path = RemoveDotSegments(ref.path);
    if (ref.scheme.empty()) t.scheme = scheme;
    return t;
  }
  t.scheme = scheme;
  t.has_authority = has_authority;
  t.username = username;
  t.password = password;
  t.host = host;
  // An empty reference path keeps this path, and this query unless the reference brings one.
  if (ref.path.empty()) {
    t.path = path;
    t.query = ref.query ? ref.query : query;
  } else {
    t.path = RemoveDotSegments(ref.path.starts_with('/') ? ref.path : Merge(*this, ref.path));
    t.query = ref.query;
  }
  t.fragment = ref.fragment;
  return t;
}

std::string RemoveDotSegments(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  // "/a/b/../c": "/a" and "/b" are copied, then "/../" pops "/b" and leaves "/c", giving "/a/c".
  while (i < in.size()) {
    std::string_view r = in.substr(i);
    if (r.starts_with("../")) {
      i += 3;
    } else if (r.starts_with("./") || r.starts_with("/./")) {
      i += 2;
    } else if (r == "/.") {
      out += '/';
      break;
    } else if (r.starts_with("/../")) {
      i += 3;
      PopLastSegment(out);
    } else if (r == "/..") {
      PopLastSegment(out);
      out += '/';
      break;
    } else if (r == "." || r == "..") {
      break;
    } else {
      // The search starts after i so each copied segment carries its leading '/'.
      std::size_t next = in.find('/', i + 1);
      if (next == std::string_view::npos) next = in.size();
      out.append(in.substr(i, next - i));
      i = next;
    }
  }
  return out;
}

std::string EscapePathSegment(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    // '/' is not kept, so "a/b" becomes "a%2Fb" and stays one segment.
    bool keep = IsAlnum(c);
    switch (c) {
      case '-': case '.': case '_': case '~': case '$': case '&': case '+': case ':':
      case '=': case '@':
        keep = true;
    }
    if (keep)
      out += static_cast<char>(c);
    else
      AppendEscaped(out, c);
  }
  return out;
}

std::string EscapeQuery(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // "a b&c" becomes "a+b%26c".
  for (unsigned char c : s) {
    if (IsAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
      out += static_cast<char>(c);
    else if (c == ' ')
      out += '+';
    else
      AppendEscaped(out, c);
  }
  return out;
}

Result<std::string> PathUnescape(std::string_view s) { return Unescape<false>(s); }
Result<std::string> QueryUnescape(std::string_view s) { return Unescape<true>(s); }

std::string Redact(std::string_view text) {
  auto u = Parse(text);
  return u ? u->Redacted() : std::string(text);
}

}  // namespace tavro::url
