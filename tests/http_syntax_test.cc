#include <gtest/gtest.h>

#include "http/http.h"
#include "http/http_syntax.h"

namespace tavro::http::syntax {
namespace {

TEST(HttpSyntax, TokensAndFieldValues) {
  const std::vector<std::pair<std::string, bool>> tokens = {
      {"GET", true}, {"X-Request_Id.2", true}, {"!#$%&'*+-.^_`|~", true},
      {"", false},   {"a b", false},           {"a:b", false},
      {"a\"b", false}, {"\xc3\xbc", false},
  };
  for (const auto& [s, ok] : tokens) EXPECT_EQ(IsToken(s), ok) << s;

  const std::vector<std::pair<std::string, bool>> values = {
      {"", true},        {"a\tb", true},     {"Bearer x.y.z", true}, {"\xc3\xbc", true},
      {"a\rb", false},   {"a\nb", false},    {std::string("a\0b", 3), false},
      {"\x7f", false},   {"\x1b[1m", false},
  };
  for (const auto& [s, ok] : values) EXPECT_EQ(IsFieldValue(s), ok) << Quote(s);
}

TEST(HttpSyntax, Origins) {
  struct Case {
    std::string url;
    std::optional<Origin> origin;
  };
  const std::vector<Case> cases = {
      {"http://Example.COM/x", Origin{"http", "example.com", "80"}},
      {"HTTPS://h:8443?q", Origin{"https", "h", "8443"}},
      {"https://h", Origin{"https", "h", "443"}},
      {"http://u:p@h:1/p@q", Origin{"http", "h", "1"}},
      {"http://[::1]:9/", Origin{"http", "[::1]", "9"}},
      {"http://[::1]/", Origin{"http", "[::1]", "80"}},
      {"http://h:/", Origin{"http", "h", "80"}},
      {"http://[::1/", std::nullopt},
      {"mailto:someone", std::nullopt},
      {"/relative", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseOrigin(c.url), c.origin) << c.url;
  EXPECT_EQ(ParseOrigin("http://h/"), ParseOrigin("HTTP://H:80/other"));
  EXPECT_NE(ParseOrigin("http://h/"), ParseOrigin("https://h/"));
}

TEST(HttpSyntax, URLsAsErrorsAndReferersShowThem) {
  const std::vector<std::pair<std::string, std::string>> stripped = {
      {"https://u:p@h/x", "https://u:***@h/x"},
      {"https://u:@h/x", "https://u:***@h/x"},
      {"https://u@h/x", "https://u@h/x"},
      {"https://h/x?a=b:c@d", "https://h/x?a=b:c@d"},
      {"not a url", "not a url"},
  };
  for (const auto& [in, out] : stripped) EXPECT_EQ(StripPassword(in), out);

  const std::vector<std::pair<std::string, std::string>> referers = {
      {"https://u:p@h/x?q=1#part", "https://h/x?q=1"},
      {"http://h:8080/a", "http://h:8080/a"},
  };
  for (const auto& [in, out] : referers) EXPECT_EQ(RefererOf(in), out);
}

TEST(HttpSyntax, ErrorTextPieces) {
  const std::vector<std::pair<std::string, std::string>> ops = {
      {"", "Get"}, {"GET", "Get"}, {"PATCH", "Patch"}, {"delete", "delete"}, {"M-SEARCH", "M-search"},
      {"GET\r\nX", R"("GET\r\nX")"}, {"GE T", R"("GE T")"}};
  for (const auto& [method, op] : ops) EXPECT_EQ(ErrorOp(method), op);

  EXPECT_EQ(Quote("plain"), "\"plain\"");
  EXPECT_EQ(Quote("a\"b\\c\r\n\t\x01\x7f\xc3\xbc"), R"("a\"b\\c\r\n\t\x01\x7f)" "\xc3\xbc\"");

  EXPECT_EQ(StatusText(200), "OK");
  EXPECT_EQ(StatusText(422), "Unprocessable Entity");
  EXPECT_EQ(StatusText(599), "");
}

// A media type is the whole type before any parameter, in any case: one
// that only begins with the asked type ("text/event-streams") is another.
TEST(HttpSyntax, MediaTypes) {
  const std::vector<std::pair<std::string, bool>> types = {
      {"text/event-stream", true},
      {"Text/Event-Stream", true},
      {"TEXT/EVENT-STREAM ; charset=UTF-8", true},
      {" text/event-stream\t;charset=utf-8", true},
      {"text/event-streams", false},
      {"text/event-stream-x; charset=utf-8", false},
      {"text/event", false},
      {"application/json", false},
      {"", false},
  };
  for (const auto& [type, is_stream] : types) {
    Headers headers;
    headers.Set("Content-Type", type);
    EXPECT_EQ(HasMediaType(headers, "text/event-stream"), is_stream) << Quote(type);
  }
  EXPECT_FALSE(HasMediaType(Headers(), "text/event-stream"));
}

}  // namespace
}  // namespace tavro::http::syntax
