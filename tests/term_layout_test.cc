/*
 * Tests the terminal text and layout helpers. DisplayWidth and RuneWidth measure terminal columns,
 * Sanitize neutralises characters that could steer the terminal, and Truncate and Wrap fit text to
 * a width. The remaining helpers work on Blocks, which are lines of styled Spans: Border, Pad,
 * JoinHorizontal, JoinVertical, Place and Box combine Blocks into larger ones, and Plain() drops
 * the styles so outputs can be compared as text. Sgr renders a Style as an escape sequence, and
 * Inherit merges two Styles.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/block.h"
#include "term/layout.h"
#include "term/style.h"
#include "term/text.h"

namespace tavro::term {
namespace {

// Wide characters count 2 columns, while combining marks and the zero-width joiner count 0.
// Anything drawn as a placeholder counts 1: ESC, bidi overrides, bad bytes, noncharacters and
// fillers. So "\x1b[31m" is 1+4=5, and a tab counts 1.
TEST(TermText, DisplayWidth) {
  struct Case {
    const char* text;
    int width;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"\xe4\xb8\xad\xe6\x96\x87", 4},           // 中文: wide
      {"e\xcc\x81", 1},                          // e + combining acute
      {"\xc2\xb1\xe2\x80\xa6\xce\xb1", 3},       // ±…α: ambiguous counts as narrow
      {"\xf0\x9f\x98\x80", 2},                   // emoji
      {"a\xe2\x80\x8d" "b", 2},                  // zero-width joiner
      {"a\xe2\x80\xae" "b", 3},                  // right-to-left override: placeholder
      {"\x1b[31m", 5},                           // ESC drawn as one placeholder
      {"a\tb", 3},
      {"\xff", 1},                               // bad byte: placeholder
      {"a\xef\xb7\x90" "b", 3},                  // noncharacter U+FDD0: placeholder
      {"a\xef\xbf\xbf" "b", 3},                  // noncharacter U+FFFF
      {"a\xf4\x8f\xbf\xbe" "b", 3},              // noncharacter U+10FFFE
      {"a\xe3\x85\xa4" "b", 3},                  // Hangul filler U+3164: placeholder
      {"a\xef\xbf\xb9" "b", 3},                  // annotation anchor U+FFF9: placeholder
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.width) << testing::PrintToString(std::string(c.text));
  // RuneWidth takes a code point. U+10FFFF is still drawn as a placeholder, while 0x110000 is past
  // the Unicode range and gets width 0.
  EXPECT_EQ(RuneWidth(0x10FFFF), 1) << "the last noncharacter: a placeholder";
  EXPECT_EQ(RuneWidth(0x110000), 0) << "past the last character";
}

// Controls, bad bytes, NUL, bidi controls and separators each become the same three-byte
// placeholder. ESC is replaced but the rest of its sequence stays as plain text, so the terminal
// never acts on it. Tabs and line ends become one space (CR LF counts as one), and the joiner is
// removed.
TEST(TermText, SanitizeNeutralisesControls) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain \xc3\xa9", "plain \xc3\xa9"},
      {"a\x1b[2Jb", "a\xef\xbf\xbd[2Jb"},
      {"bell\x07", "bell\xef\xbf\xbd"},
      {"del\x7f", "del\xef\xbf\xbd"},
      {"c1\xc2\x9b" "31m", "c1\xef\xbf\xbd" "31m"},
      {"nl\ncr\r", "nl cr "},  // line ends only space words apart, as tavro shows a cell
      {"crlf\r\nx", "crlf x"},
      {"bad\xff", "bad\xef\xbf\xbd"},
      {"rtl\xe2\x80\xae" "x", "rtl\xef\xbf\xbd" "x"},  // as tavro shows it
      {"iso\xe2\x81\xa6" "x", "iso\xef\xbf\xbd" "x"},
      {"zwj\xe2\x80\x8d" "x", "zwjx"},
      {std::string("nul\0x", 5), "nul\xef\xbf\xbdx"},
      {"sep\xe2\x80\xa8", "sep\xef\xbf\xbd"},
      {"tab\there", "tab here"},  // a tab only spaces words apart
      {"\t\x1b\t", " \xef\xbf\xbd "},
      // Noncharacters and what draws as nothing, as tavro shows them.
      {"a\xef\xb7\x90" "b\xef\xbf\xbe", "a\xef\xbf\xbd" "b\xef\xbf\xbd"},
      {"a\xcd\x8f" "b\xe1\x85\x9f" "c\xef\xbe\xa0", "a\xef\xbf\xbd" "b\xef\xbf\xbd" "c\xef\xbf\xbd"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sanitize(c.in), c.out) << testing::PrintToString(c.in);
}

// The result, ellipsis included, must fit the width. 中文字 is 6 columns: at width 5, 中文 (4) plus …
// fits. At width 4, 中文… would need 5 columns, so the result is 中… at 3, with no filler column.
// Width 1 leaves only the ellipsis, and width 0 leaves nothing.
TEST(TermText, Truncate) {
  struct Case {
    const char* in;
    int width;
    const char* out;
  } cases[] = {
      {"hello world", 8, "hello w\xe2\x80\xa6"},
      {"hello", 5, "hello"},
      {"hello", 9, "hello"},
      {"hello", 1, "\xe2\x80\xa6"},
      {"hello", 0, ""},
      {"\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97", 5, "\xe4\xb8\xad\xe6\x96\x87\xe2\x80\xa6"},  // 中文字 → 中文…
      {"\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97", 4, "\xe4\xb8\xad\xe2\x80\xa6"},              // a wide one does not fit
      {"e\xcc\x81" "e\xcc\x81" "e\xcc\x81", 2, "e\xcc\x81\xe2\x80\xa6"},                   // marks stay with their letter
  };
  for (const auto& c : cases) EXPECT_EQ(Truncate(c.in, c.width), c.out) << c.in << " to " << c.width;
}

// Lines break at spaces, and a word longer than the width is split hard. "the quick" is exactly 9
// columns, so it still fits at width 9 but not at 8. Blank lines, indentation and inner double
// spaces are kept, and empty input gives one empty line.
TEST(TermText, Wrap) {
  struct Case {
    const char* in;
    int width;
    std::vector<std::string> out;
  } cases[] = {
      {"the quick brown fox", 10, {"the quick", "brown fox"}},
      {"the quick brown fox", 9, {"the quick", "brown fox"}},
      {"the quick brown fox", 8, {"the", "quick", "brown", "fox"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"go abcdefghij", 4, {"go", "abcd", "efgh", "ij"}},
      {"a\n\nb", 5, {"a", "", "b"}},
      {"a\r\nb", 5, {"a", "b"}},
      {"  indented text", 10, {"  indented", "text"}},
      {"a  b", 10, {"a  b"}},
      {"", 5, {""}},
      {"\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97", 4, {"\xe4\xb8\xad\xe6\x96\x87", "\xe5\xad\x97"}},
      {"tab\there", 20, {"tab here"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Wrap(c.in, c.width), c.out) << c.in << " at " << c.width;
}

// At width 5, "abc" keeps its bold and the ellipsis takes the style of the span it cuts, here fg
// 9.
TEST(TermBlock, TruncateKeepsStylesAndStylesTheTail) {
  Line line("abc", {.bold = true});
  line.Append("def", {.fg = 9});
  Line cut = Truncate(line, 5);
  ASSERT_EQ(cut.spans.size(), 2u);
  EXPECT_EQ(cut.spans[0], (Span{"abc", {.bold = true}}));
  EXPECT_EQ(cut.spans[1], (Span{"d\xe2\x80\xa6", {.fg = 9}}));
}

// Arguments are a start column and a width. In a中b文 the columns are a=0, 中=1–2, b=3, 文=4–5. A
// slice edge that falls inside a wide character turns that half into a space, and a start past the
// end gives an empty line.
TEST(TermBlock, SliceCutsWideCharactersIntoBlanks) {
  const Line line("a\xe4\xb8\xad" "b\xe6\x96\x87");  // a中b文
  EXPECT_EQ(Slice(line, 0, 3).Plain(), "a\xe4\xb8\xad");
  EXPECT_EQ(Slice(line, 2, 2).Plain(), " b");
  EXPECT_EQ(Slice(line, 1, 4).Plain(), "\xe4\xb8\xad" "b ");
  EXPECT_EQ(Slice(line, 6, 4).Plain(), "");
}

// Shorter lines are padded to the widest one. The border style colours only the frame spans:
// spans[0] on the top line is fg 12, while the content span "x" keeps the default colour.
TEST(TermLayout, Borders) {
  const Block b = Text("ab\ncde");
  EXPECT_EQ(Border(b, BorderKind::kNormal).Plain(),
            "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x90\n"  // ┌───┐
            "\xe2\x94\x82" "ab \xe2\x94\x82\n"
            "\xe2\x94\x82" "cde\xe2\x94\x82\n"
            "\xe2\x94\x94\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x98");  // └───┘
  const Block r = Border(Text("x"), BorderKind::kRounded, {.fg = 12});
  EXPECT_EQ(r.Plain(), "\xe2\x95\xad\xe2\x94\x80\xe2\x95\xae\n\xe2\x94\x82x\xe2\x94\x82\n\xe2\x95\xb0\xe2\x94\x80\xe2\x95\xaf");
  EXPECT_EQ(r.lines[0].spans[0].style.fg, 12);
  EXPECT_EQ(r.lines[1].spans[1].style.fg, kDefaultColor);
}

// Padding is given as top, right, bottom, left: one blank line on top, two columns on the left,
// one on the right. Every line reaches 2+3+1=6 columns.
TEST(TermLayout, PaddingMakesTheBlockRectangular) {
  EXPECT_EQ(Pad(Text("a\nbcd"), {1, 1, 0, 2}).Plain(), "      \n  a   \n  bcd ");
}

// The shorter block is placed by the alignment: kCenter puts "xx" on the middle of three lines.
// Each block is padded to its own width, so 中 counts 2 and "x" gets one space, plus one more under
// "|".
TEST(TermLayout, JoinHorizontal) {
  const Block parts[] = {Text("a\nb\nc"), Text("xx")};
  EXPECT_EQ(JoinHorizontal(Align::kStart, parts).Plain(), "axx\nb  \nc  ");
  EXPECT_EQ(JoinHorizontal(Align::kCenter, parts).Plain(), "a  \nbxx\nc  ");
  EXPECT_EQ(JoinHorizontal(Align::kEnd, parts).Plain(), "a  \nb  \ncxx");
  const Block wide[] = {Text("\xe4\xb8\xad\nx"), Text("|")};
  EXPECT_EQ(JoinHorizontal(Align::kStart, wide).Plain(), "\xe4\xb8\xad|\nx  ");
}

// Each block is aligned within the widest width, 4 here. Centring "a" leaves one column to its
// left and two to its right.
TEST(TermLayout, JoinVertical) {
  const Block parts[] = {Text("a"), Text("bbbb")};
  EXPECT_EQ(JoinVertical(Align::kStart, parts).Plain(), "a   \nbbbb");
  EXPECT_EQ(JoinVertical(Align::kCenter, parts).Plain(), " a  \nbbbb");
  EXPECT_EQ(JoinVertical(Align::kEnd, parts).Plain(), "   a\nbbbb");
}

// The result is exactly width by height. Text that is too long is cut with no ellipsis, lines past
// the height are dropped, and a zero width gives no lines at all.
TEST(TermLayout, PlacePadsOrCuts) {
  EXPECT_EQ(Place(Text("ab"), 4, 3, Align::kCenter, Align::kCenter).Plain(), "    \n ab \n    ");
  EXPECT_EQ(Place(Text("ab"), 4, 2, Align::kEnd, Align::kEnd).Plain(), "    \n  ab");
  EXPECT_EQ(Place(Text("abcdef\n1\n2\n3"), 3, 2).Plain(), "abc\n1  ");
  EXPECT_TRUE(Place(Text("ab"), 0, 2).lines.empty());
}

// The width 8 covers padding plus text, so the text wraps at 6 and the frame brings the total to
// 10 columns. The text style bolds only the text span, not the border. With no border and no
// width, Box only pads.
TEST(TermLayout, BoxWrapsPadsAndFrames) {
  const BoxStyle card{.text = {.bold = true}, .padding = {0, 1, 0, 1}, .border = BorderKind::kNormal, .width = 8};
  const Block b = Box(card, "hello world foo");
  EXPECT_EQ(b.Plain(),
            "\xe2\x94\x8c" + std::string("\xe2\x94\x80") + "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80"
            "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x90\n"
            "\xe2\x94\x82 hello  \xe2\x94\x82\n"
            "\xe2\x94\x82 world  \xe2\x94\x82\n"
            "\xe2\x94\x82 foo    \xe2\x94\x82\n"
            "\xe2\x94\x94\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80"
            "\xe2\x94\x80\xe2\x94\x98");
  EXPECT_EQ(b.Width(), 10);
  EXPECT_TRUE(b.lines[1].spans[1].style.bold);    // the text
  EXPECT_FALSE(b.lines[1].spans[0].style.bold);   // the border
  const Block tab = Box({.padding = {0, 1, 0, 1}}, "My work");
  EXPECT_EQ(tab.Plain(), " My work ");
}

// Given a Block, Box does not wrap it: longer lines are truncated with an ellipsis and shorter
// ones are padded.
TEST(TermLayout, BoxCutsBlockContentToItsWidth) {
  EXPECT_EQ(Box({.width = 4}, Text("abcdef\nab")).Plain(), "abc\xe2\x80\xa6\nab  ");
}

// The sequence always starts with reset 0, then the attribute codes. Colours 0–7 map to 30+n or
// 40+n (bg 3 → 43), and 8–15 map to 90+n−8 (12 → 94, 9 → 91). Higher colours use 38;5;n or 48;5;n.
TEST(TermStyle, SelectGraphicRendition) {
  EXPECT_EQ(Sgr({}), "\x1b[0m");
  EXPECT_EQ(Sgr({.bold = true, .fg = 12}), "\x1b[0;1;94m");
  EXPECT_EQ(Sgr({.faint = true, .fg = 9}), "\x1b[0;2;91m");
  EXPECT_EQ(Sgr({.underline = true, .reverse = true, .fg = 212, .bg = 3}), "\x1b[0;4;7;38;5;212;43m");
  EXPECT_EQ(Sgr({.italic = true, .bg = 237}), "\x1b[0;3;48;5;237m");
}

// Fields set in the first Style win (fg 9 over 12); unset fields are taken from the second (bold,
// bg 1).
TEST(TermStyle, InheritFillsWhatIsUnset) {
  const Style s = Inherit({.fg = 9}, {.bold = true, .fg = 12, .bg = 1});
  EXPECT_EQ(s, (Style{.bold = true, .fg = 9, .bg = 1}));
}

}  // namespace
}  // namespace tavro::term
