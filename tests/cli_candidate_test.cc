// Completion candidates on their way to the shell: each in the one form that
// every script reads back as one word, or not offered at all.
#include <gtest/gtest.h>

#include <string>

#include "base/text_io.h"
#include "cli/cli.h"

namespace tavro::cli {
namespace {

TEST(CliCandidate, QuotedUnlessEveryCharacterIsPlain) {
  struct Case {
    std::string candidate;
    std::string written;  // "" when it is not offered
  };
  const Case cases[] = {
      {"WEB", "WEB\n"},
      {"area:db", "area:db\n"},
      {"a-b_c.d,e:f/g@h+i=j%k", "a-b_c.d,e:f/g@h+i=j%k\n"},
      // Letters, marks and digits of any script are plain.
      {"m\u00e9t\u00e9o", "m\u00e9t\u00e9o\n"},
      {"\u0130stanbul\u0662", "\u0130stanbul\u0662\n"},
      {"e\u0301", "e\u0301\n"},
      // Everything a shell could read otherwise comes in single quotes.
      {"x;touch${IFS}/tmp/mark", "'x;touch${IFS}/tmp/mark'\n"},
      {"Done$(touch x)", "'Done$(touch x)'\n"},
      {"a`b`", "'a`b`'\n"},
      {"a&b|c", "'a&b|c'\n"},
      {"a<b>c", "'a<b>c'\n"},
      {"*?[x]", "'*?[x]'\n"},
      {"{a,b}", "'{a,b}'\n"},
      {"~root", "'~root'\n"},
      {"#x", "'#x'\n"},
      {"x!y", "'x!y'\n"},
      {"a\\b", "'a\\b'\n"},
      {"To do", "'To do'\n"},
      {"Won't fix", "'Won'\\''t fix'\n"},
      {"say \"hi\"", "'say \"hi\"'\n"},
      {"\u00a0nbsp", "'\u00a0nbsp'\n"},
      {"\U0001F600", "'\U0001F600'\n"},
      // A character that draws as nothing comes quoted, so the word shows
      // that it holds more than it seems to, and still completes.
      {"Done\u200B", "'Done\u200B'\n"},
      {"Wei\u00ADter", "'Wei\u00ADter'\n"},
      {"a\u2060b\uFEFF", "'a\u2060b\uFEFF'\n"},
      {"t\U000E0041", "'t\U000E0041'\n"},
      {"a\u034Fb\u3164c\uFFF9d", "'a\u034Fb\u3164c\uFFF9d'\n"},
      // Noncharacters: fish keeps some of them for its own wildcards.
      {"a\uFDD0b", ""},
      {"a\uFFFE", ""},
      {"a\U0010FFFF", ""},
      // A line end or another control would break the line, or reach the
      // terminal as a control: such a candidate is not offered.
      {"a\nb", ""},
      {"a\rb", ""},
      {"a\tb", ""},
      {"a\x1b[31m", ""},
      {"a\u0085", ""},
      {"a\x7f", ""},
      {"a\u202eb", ""},
      {"a\u2028b", ""},
      {"bad\xff", ""},
      {"", ""},
      // A name that begins with "-" would be an option of the command that
      // it completes, whatever its quotes.
      {"--server=http://other/v1", ""},
      {"--help", ""},
      {"-x y", ""},
      {"-", ""},
      {"a-b", "a-b\n"},
  };
  for (const Case& c : cases) {
    io::StringWriter out;
    WriteCandidate(out, c.candidate);
    EXPECT_EQ(out.str(), c.written) << c.candidate;
  }
  EXPECT_EQ(ShellQuote(""), "''");
}

}  // namespace
}  // namespace tavro::cli
