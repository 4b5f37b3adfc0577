// Text from outside made safe for the terminal, the one rule of both
// programs: what is replaced, what keeps its meaning, and the writer that
// applies it to everything written through it.
#include "base/safe_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <utf8proc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/text_io.h"

namespace tavro {
namespace {

TEST(SafeTextTest, OneRuleForLinesAndTexts) {
  struct Case {
    std::string in;
    std::string line;  // SafeLine
    std::string text;  // SafeText
  };
  const Case cases[] = {
      {"a\tb\r\nc", "a b c", "a\tb\nc"},
      {"a\rb", "a b", "a b"},
      {"\x1b[31m\x7f\u0085\u009b", "\uFFFD[31m\uFFFD\uFFFD\uFFFD", "\uFFFD[31m\uFFFD\uFFFD\uFFFD"},
      {"bad\xff", "bad\uFFFD", "bad\uFFFD"},
      // The characters that reorder what follows them, or break a line
      // where no line end is seen.
      {"a\u202ab\u202bc\u202cd\u202de\u202ef", "a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf",
       "a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf"},
      {"a\u2066b\u2067c\u2068d\u2069e", "a\uFFFDb\uFFFDc\uFFFDd\uFFFDe", "a\uFFFDb\uFFFDc\uFFFDd\uFFFDe"},
      {"a\u2028b\u2029c", "a\uFFFDb\uFFFDc", "a\uFFFDb\uFFFDc"},
      // What real names need stays: emoji sequences joined by ZWJ, ZWNJ in
      // Persian, the left-to-right and right-to-left marks, combining marks.
      {"\U0001F469\u200D\U0001F4BB", "\U0001F469\u200D\U0001F4BB", "\U0001F469\u200D\U0001F4BB"},
      {"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645", "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645",
       "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"},
      {"a\u200Eb\u200Fc e\u0301", "a\u200Eb\u200Fc e\u0301", "a\u200Eb\u200Fc e\u0301"},
      // So do variation selectors, which choose how a character is drawn.
      {"\u2764\uFE0F \u845B\U000E0100 \u1820\u180B", "\u2764\uFE0F \u845B\U000E0100 \u1820\u180B",
       "\u2764\uFE0F \u845B\U000E0100 \u1820\u180B"},
      // What draws as nothing would make one name show as another.
      {"Done\u200B", "Done\uFFFD", "Done\uFFFD"},
      {"Wei\u00ADter\uFEFF", "Wei\uFFFDter\uFFFD", "Wei\uFFFDter\uFFFD"},
      {"a\u2060b\u2064c\u180Ed\u206Ae", "a\uFFFDb\uFFFDc\uFFFDd\uFFFDe", "a\uFFFDb\uFFFDc\uFFFDd\uFFFDe"},
      {"\U0001F3F4\U000E0067\U000E007F", "\U0001F3F4\uFFFD\uFFFD", "\U0001F3F4\uFFFD\uFFFD"},
      {"a\u034Fb\u3164c\uFFA0d\u17B4e\uFFF9f", "a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf",
       "a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeLine(c.in), c.line) << c.in;
    EXPECT_EQ(SafeText(c.in), c.text) << c.in;
  }
}

TEST(SafeTextTest, InvisibleAreTheFormatCharactersThatDrawAsNothing) {
  const struct {
    char32_t c;
    bool invisible;
  } cases[] = {
      {U'a', false},     {0xAC, false},    {0xAD, true},     {0xAE, false},    {0x034F, true},
      {0x061C, false},   {0x180B, false},  {0x180E, true},   {0x200A, false},  {0x200B, true},
      {0x200C, false},   {0x200D, false},  {0x200E, false},  {0x200F, false},  {0x205F, false},
      {0x2060, true},    {0x2065, true},   {0x2066, false},  {0x2069, false},  {0x206A, true},
      {0x206F, true},    {0x2070, false},  {0x3164, true},   {0xFE0F, false},  {0xFEFF, true},
      {0xFFF0, true},    {0xFFF8, true},   {0xFFF9, true},   {0x1BCA0, true},  {0x1BCA3, true},
      {0x1D173, true},   {0x1D17A, true},  {0x1D17B, false}, {0xE0000, true},  {0xE0001, true},
      {0xE007F, true},   {0xE00FF, true},  {0xE0100, false}, {0xE01EF, false}, {0xE01F0, true},
      {0xE0FFF, true},   {0xE1000, false}, {0x10FFFF, false},
      // Default-ignorable though not format characters: the combining
      // grapheme joiner, the Hangul fillers, the Khmer inherent vowels.
      {0x115F, true},    {0x1160, true},   {0x17B4, true},   {0x17B5, true},   {0xFFA0, true},
      {0x1161, false},   {0x17B6, false},  {0x3165, false},  {0xFFA1, false},
      // Format characters though not default-ignorable: the interlinear
      // annotation controls, the prepended number signs of Arabic, the
      // Egyptian hieroglyph format controls.
      {0xFFFA, true},    {0xFFFB, true},   {0xFFFC, false},  {0x0600, true},   {0x13430, true},
      // The reordering ones are neutralised on their own count.
      {0x202A, false},   {0x202E, false},  {0x180F, false},  {0xFE00, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsInvisible(c.c), c.invisible) << std::hex << static_cast<std::uint32_t>(c.c);
    if (c.invisible) {
      EXPECT_TRUE(IsNeutralised(c.c)) << std::hex << static_cast<std::uint32_t>(c.c);
    }
  }
}

// The rule as Unicode's properties give it, asked of every code point: the
// answers kept, and those given without a lookup, are the same.
TEST(SafeTextTest, InvisibleFollowsUnicodesPropertiesEverywhere) {
  auto kept = [](char32_t c) {
    return (c >= 0x200C && c <= 0x200F) || c == 0x061C || (c >= 0x180B && c <= 0x180D) ||
           c == 0x180F || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
  };
  auto reserved = [](char32_t c) {
    return c == 0x2065 || (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0xE0000 && c <= 0xE0FFF);
  };
  for (int pass = 0; pass < 2; ++pass) {
    int wrong = 0;
    for (char32_t c = 0; c <= 0x10FFFF && wrong < 5; ++c) {
      const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
      const bool invisible = !kept(c) && (p->ignorable || p->category == UTF8PROC_CATEGORY_CF ||
                                          (p->category == UTF8PROC_CATEGORY_CN && reserved(c)));
      if (IsInvisible(c) != invisible) {
        ++wrong;
        ADD_FAILURE() << std::hex << static_cast<std::uint32_t>(c) << " pass " << pass;
      }
    }
  }
}

TEST(SafeTextTest, NoncharactersAreShownAsTheReplacementCharacter) {
  const struct {
    char32_t c;
    bool noncharacter;
  } cases[] = {
      {0xFDCF, false}, {0xFDD0, true},   {0xFDEF, true},   {0xFDF0, false},  {0xFFFD, false},
      {0xFFFE, true},  {0xFFFF, true},   {0x1FFFE, true},  {0x1FFFF, true},  {0x20000, false},
      {0xEFFFF, true}, {0x10FFFE, true}, {0x10FFFF, true}, {0x110000, false}, {U'a', false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsNoncharacter(c.c), c.noncharacter) << std::hex << static_cast<std::uint32_t>(c.c);
    EXPECT_EQ(IsNeutralised(c.c), c.noncharacter) << std::hex << static_cast<std::uint32_t>(c.c);
  }
  EXPECT_EQ(SafeLine("a\uFDD0b\uFFFE\U0010FFFF"), "a\uFFFDb\uFFFD\uFFFD");
}

// ESC, CSI, OSC 52 ending in BEL, C1 (as a character and as a lone byte),
// carriage returns alone and before a line end, a right-to-left override and
// a line separator, a cut rune at the very end.
const std::string kHostile =
    "Ad\u00e9\x1b[2J\x1b]52;c;aGk=\x07 \u20ac\U0001F600\r\nx\ry\x9b\u009b\u0085\xff\t\u202e\u2028"
    "\xe2\x82";

TEST(SafeWriterTest, WritesTextAsSafeTextHasIt) {
  EXPECT_EQ(SafeText(kHostile),
            "Ad\u00e9\uFFFD[2J\uFFFD]52;c;aGk=\uFFFD \u20ac\U0001F600\nx y"
            "\uFFFD\uFFFD\uFFFD\uFFFD\t\uFFFD\uFFFD\uFFFD\uFFFD");
  // However the text is cut into writes, it comes out as its whole would.
  for (std::size_t i = 0; i <= kHostile.size(); ++i) {
    for (std::size_t j = i; j <= kHostile.size(); ++j) {
      io::StringWriter sink;
      SafeWriter out(sink);
      out << kHostile.substr(0, i) << kHostile.substr(i, j - i) << kHostile.substr(j);
      ASSERT_TRUE(out.Flush());
      ASSERT_EQ(sink.str(), SafeText(kHostile)) << i << " " << j;
    }
  }
}

// A stream shown piece by piece as it arrives: each FlushSoFar hands on all
// that is whole, to the descriptor behind, and keeps back only a character
// or a carriage return that the next piece may complete; Flush at the end
// writes that as it stands.
TEST(SafeWriterTest, FlushSoFarKeepsBackOnlyWhatTheNextPieceMayComplete) {
  struct Case {
    std::vector<std::string> pieces;
    std::vector<std::string> shown;  // after each piece's FlushSoFar
    std::string at_end;              // what Flush adds
  };
  const Case cases[] = {
      {{"data: caf", "\xc3", "\xa9 \xe2\x82", "\xac \xf0\x9f", "\x98", "\x80\n"},
       {"data: caf", "", "\u00e9 ", "\u20ac ", "", "\U0001F600\n"},
       ""},
      {{"a\r", "\nb\r", "c\r", "\r\n"}, {"a", "\nb", " c", " \n"}, ""},
      {{"x\xe2\x82"}, {"x"}, "\uFFFD\uFFFD"},
      {{"y\r"}, {"y"}, " "},
      {{"\x1b[2J\xc2", "\x9b"}, {"\uFFFD[2J", "\uFFFD"}, ""},
  };
  for (const Case& c : cases) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    auto shown = [&] {
      std::string text(256, '\0');
      const ssize_t n = ::read(fds[0], text.data(), text.size());
      text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
      return text;
    };
    {
      io::FdWriter fd(fds[1]);
      SafeWriter out(fd);
      for (std::size_t i = 0; i < c.pieces.size(); ++i) {
        out << c.pieces[i];
        ASSERT_TRUE(out.FlushSoFar());
        EXPECT_EQ(shown(), c.shown[i]) << c.pieces[0] << " piece " << i;
      }
      ASSERT_TRUE(out.Flush());
      EXPECT_EQ(shown(), c.at_end) << c.pieces[0];
    }
    ::close(fds[0]);
    ::close(fds[1]);
  }
}

TEST(SafeWriterTest, DataForProgramsPassesUnchanged) {
  io::StringWriter sink;
  SafeWriter out(sink);
  out << "a\x1b";
  out.Verbatim() << kHostile;
  out << "\x1b";
  ASSERT_TRUE(out.Flush());
  EXPECT_EQ(sink.str(), "a\uFFFD" + kHostile + "\uFFFD");
}

TEST(SafeWriterTest, FailsWhenTheStreamBehindFails) {
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  {
    io::FdWriter full(fd);
    SafeWriter out(full);
    out << "text";
    auto flushed = out.Flush();
    ASSERT_FALSE(flushed);
    EXPECT_EQ(flushed.error().Text(), "write: No space left on device");
    EXPECT_TRUE(out.Failed());
    out.Verbatim() << "more";
    EXPECT_FALSE(out.Flush());
  }
  ::close(fd);
}

}  // namespace
}  // namespace tavro
