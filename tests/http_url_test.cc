#include <gtest/gtest.h>

#include "http/url.h"

namespace tavro::url {
namespace {

struct ParseCase {
  std::string text;
  std::string scheme;
  std::optional<std::string> user;
  std::optional<std::string> password;
  std::string host;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
  std::string string;  // String() of the result
};

TEST(URLParse, Components) {
  const ParseCase cases[] = {
      {"https://api.example.com/v1", "https", {}, {}, "api.example.com", "/v1", {}, {},
       "https://api.example.com/v1"},
      {"HTTP://h:8080/a?b=1#c", "http", {}, {}, "h:8080", "/a", "b=1", "c",
       "http://h:8080/a?b=1#c"},
      {"http://u:p%40ss@h/", "http", "u", "p%40ss", "h", "/", {}, {}, "http://u:p%40ss@h/"},
      {"http://u@h", "http", "u", {}, "h", "", {}, {}, "http://u@h"},
      {"http://[::1]:9/x", "http", {}, {}, "[::1]:9", "/x", {}, {}, "http://[::1]:9/x"},
      {"http://[fe80::1%25en0]/", "http", {}, {}, "[fe80::1%25en0]", "/", {}, {},
       "http://[fe80::1%25en0]/"},
      // Escapes stay as written; bytes a path cannot hold raw are escaped.
      {"http://h/a%2Fb/%2E%2E/c d", "http", {}, {}, "h", "/a%2Fb/%2E%2E/c%20d", {}, {},
       "http://h/a%2Fb/%2E%2E/c%20d"},
      {"http://h/\xc3\xa7", "http", {}, {}, "h", "/%C3%A7", {}, {}, "http://h/%C3%A7"},
      {"http://h/?", "http", {}, {}, "h", "/", "", {}, "http://h/?"},
      {"file:///etc/x", "file", {}, {}, "", "/etc/x", {}, {}, "file:///etc/x"},
      {"mailto:a@b", "mailto", {}, {}, "", "a@b", {}, {}, "mailto:a@b"},
      {"./v1/cli", "", {}, {}, "", "./v1/cli", {}, {}, "./v1/cli"},
      {"//g/x", "", {}, {}, "g", "/x", {}, {}, "//g/x"},
      {"///x", "", {}, {}, "", "///x", {}, {}, "///x"},
      {"?y#s", "", {}, {}, "", "", "y", "s", "?y#s"},
      {"", "", {}, {}, "", "", {}, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto u = Parse(c.text);
    ASSERT_TRUE(u) << u.error().Text();
    EXPECT_EQ(u->scheme, c.scheme);
    EXPECT_EQ(u->username, c.user);
    EXPECT_EQ(u->password, c.password);
    EXPECT_EQ(u->host, c.host);
    EXPECT_EQ(u->path, c.path);
    EXPECT_EQ(u->query, c.query);
    EXPECT_EQ(u->fragment, c.fragment);
    EXPECT_EQ(u->String(), c.string);
  }
}

TEST(URLParse, Errors) {
  const std::pair<std::string, std::string> cases[] = {
      {"://x", "parse \"://x\": missing protocol scheme"},
      {"http://h/%zz", "parse \"http://h/%zz\": invalid URL escape \"%zz\""},
      {"http://h/a%2", "parse \"http://h/a%2\": invalid URL escape \"%2\""},
      {"http://h/#%g1", "parse \"http://h/#%g1\": invalid URL escape \"%g1\""},
      {"http://h/a\x01", "parse \"http://h/a\\x01\": net/url: invalid control character in URL"},
      {"http://h/a\n", "parse \"http://h/a\\n\": net/url: invalid control character in URL"},
      {"http://a b.com/", "parse \"http://a b.com/\": invalid character \" \" in host name"},
      {"http://h:8x/", "parse \"http://h:8x/\": invalid port \":8x\" after host"},
      {"http://[::1]x/", "parse \"http://[::1]x/\": invalid port \"x\" after host"},
      {"http://[::1/", "parse \"http://[::1/\": missing ']' in host"},
      {"http://%41/", "parse \"http://%41/\": invalid URL escape \"%41\""},
      {"http://a{b}@h/", "parse \"http://a{b}@h/\": net/url: invalid userinfo"},
      {"a:b/c", ""},  // a scheme, not an error
      {"1a:b/c", "parse \"1a:b/c\": first path segment in URL cannot contain colon"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    auto u = Parse(text);
    if (want.empty()) {
      EXPECT_TRUE(u);
      continue;
    }
    ASSERT_FALSE(u);
    EXPECT_EQ(u.error().Text(), want);
  }
}

TEST(URLParse, HostnameAndPort) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"http://h:80/", "h", "80"},
      {"http://h/", "h", ""},
      {"http://[::1]:443/", "::1", "443"},
      {"http://[::1]/", "::1", ""},
      {"http://u:p@127.0.0.1:5/", "127.0.0.1", "5"},
  };
  for (const auto& [text, hostname, port] : cases) {
    auto u = Parse(text);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->Hostname(), hostname) << text;
    EXPECT_EQ(u->Port(), port) << text;
  }
}

TEST(URL, Redacted) {
  EXPECT_EQ(Redact("https://user:pass@host/v1"), "https://user:xxxxx@host/v1");
  EXPECT_EQ(Redact("https://user@host/v1"), "https://user@host/v1");
  EXPECT_EQ(Redact("https://host/v1?token=1"), "https://host/v1?token=1");
  EXPECT_EQ(Redact("https://:@host/"), "https://:xxxxx@host/");
  EXPECT_EQ(Redact("://x"), "://x");
}

TEST(URLResolve, ReferenceResolution) {
  // RFC 3986, 5.4.1 and 5.4.2, against http://a/b/c/d;p?q.
  const std::pair<std::string, std::string> cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http:g"},
      // Escaped dots and slashes are data, not structure.
      {"%2E%2E/g", "http://a/b/c/%2E%2E/g"},
      {"x%2F..%2Fy/../g", "http://a/b/c/g"},
      {"x/%2E/g", "http://a/b/c/x/%2E/g"},
  };
  auto base = Parse("http://a/b/c/d;p?q");
  ASSERT_TRUE(base);
  for (const auto& [ref_text, want] : cases) {
    auto ref = Parse(ref_text);
    ASSERT_TRUE(ref) << ref_text;
    EXPECT_EQ(base->ResolveReference(*ref).String(), want) << ref_text;
  }
}

TEST(URLResolve, AgainstEmptyBasePath) {
  auto base = Parse("http://a?q=1#f");
  auto ref = Parse("./v1/cli");
  ASSERT_TRUE(base && ref);
  EXPECT_EQ(base->ResolveReference(*ref).String(), "http://a/v1/cli");
}

TEST(URL, RemoveDotSegments) {
  const std::pair<std::string, std::string> cases[] = {
      {"/a/b/c/./../../g", "/a/g"},
      {"mid/content=5/../6", "mid/6"},
      {"/a//b/../c", "/a//c"},
      {"/..", "/"},
      {"/.", "/"},
      {"../x", "x"},
      {"/a/%2E%2E/b", "/a/%2E%2E/b"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(RemoveDotSegments(in), want) << in;
}

TEST(URLEscape, PathSegment) {
  const std::pair<std::string, std::string> cases[] = {
      {"acme", "acme"},
      {"a/b", "a%2Fb"},
      {"a b", "a%20b"},
      {"a?b#c%d", "a%3Fb%23c%25d"},
      {"-._~$&+:=@", "-._~$&+:=@"},
      {";,!*'()", "%3B%2C%21%2A%27%28%29"},
      {"\xc3\xa7", "%C3%A7"},
      {".", "."},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(EscapePathSegment(in), want) << in;
}

TEST(URLEscape, Query) {
  const std::pair<std::string, std::string> cases[] = {
      {"open", "open"},
      {"a b", "a+b"},
      {"owner:@me -category:done", "owner%3A%40me+-category%3Adone"},
      {"a+b&c=d/e", "a%2Bb%26c%3Dd%2Fe"},
      {"-._~", "-._~"},
      {"\xc3\xa7", "%C3%A7"},
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(EscapeQuery(in), want) << in;
    auto back = QueryUnescape(EscapeQuery(in));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, in);
  }
}

TEST(URLEscape, Unescape) {
  EXPECT_EQ(PathUnescape("a%2Fb+c").value(), "a/b+c");
  EXPECT_EQ(QueryUnescape("a%2fb+c").value(), "a/b c");
  ASSERT_FALSE(PathUnescape("a%2"));
  EXPECT_EQ(PathUnescape("%zz").error().Text(), "invalid URL escape \"%zz\"");
}

}  // namespace
}  // namespace tavro::url
