#include <gtest/gtest.h>

#include "json/email.h"

namespace tavro::email {
namespace {

TEST(Email, ReadsOneAddress) {
  struct Case {
    const char* in;
    const char* address;
  } cases[] = {
      {"john@example.com", "john@example.com"},
      {"  john@example.com\t", "john@example.com"},
      {"john.doe+tag@sub.example.co", "john.doe+tag@sub.example.co"},
      {"a@b", "a@b"},
      {"John Doe <john@example.com>", "john@example.com"},
      {"\"Doe, John\" <john@example.com>", "john@example.com"},
      {"<john@example.com>", "john@example.com"},
      {"John.Q. Public <john@example.com>", "john@example.com"},
      {"john@example.com (John Doe)", "john@example.com"},
      {"(work) john@example.com", "john@example.com"},
      {"John (the (first)) <john@example.com> (end)", "john@example.com"},
      {"\"john doe\"@example.com", "john doe@example.com"},
      {"\"a\\\"b\"@example.com", "a\"b@example.com"},
      {"john@[192.168.0.1]", "john@[192.168.0.1]"},
      {"john@[::1]", "john@[::1]"},
      {"john@[2001:db8::ffff:1.2.3.4]", "john@[2001:db8::ffff:1.2.3.4]"},
      {"j\xc3\xb6rg@b\xc3\xbc" "cher.de", "j\xc3\xb6rg@b\xc3\xbc" "cher.de"},
      {"Team: john@example.com;", "john@example.com"},
      {"john@ example.com", "john@example.com"},
  };
  for (const auto& c : cases) {
    auto got = ParseAddress(c.in);
    ASSERT_TRUE(got) << c.in << ": " << got.error().Text();
    EXPECT_EQ(*got, c.address) << c.in;
  }
}

TEST(Email, RefusesAnythingElse) {
  const char* cases[] = {
      "",
      "   ",
      "(only a comment)",
      "john",
      "john@",
      "@example.com",
      "john@@example.com",
      "john@example..com",
      ".john@example.com",
      "john.@example.com",
      "john @example.com",
      "john doe@example.com",
      "a@b.c, d@e.f",
      "a@b.c d@e.f",
      "John <john@example.com",
      "John <john@example.com >",
      "John john@example.com",
      "<john@example.com> extra",
      "john@example.com>",
      "john@example.com (unclosed",
      "\"\"@example.com",
      "\"unclosed@example.com",
      "jo\xffhn@example.com",
      "john@[300.1.1.1]",
      "john@[01.1.1.1]",
      "john@[example]",
      "john@[1::2::3]",
      "Team: a@b.c, d@e.f;",
      "Team: ;",
      "Team: a@b.c",
  };
  for (const char* c : cases) EXPECT_FALSE(ParseAddress(c)) << c;
}

}  // namespace
}  // namespace tavro::email
