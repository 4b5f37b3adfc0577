/*
 * Drives each terminal widget only through Update, using key and paste messages built here, then
 * checks its value, cursor and rendered View. Key turns a decoder key name into a KeyMsg. Press
 * sends a list of such names, and Type sends text one rune at a time. TextInput and TextArea are
 * checked for editing, paste cleaning, limits, validation, wrapping and scrolling. Viewport and
 * Table are checked for scroll keys and cell layout, and the choice widgets and Confirm for
 * choosing and filtering. Binding and Help are checked for key matching and help lines. A
 * focusable widget ignores keys until Focus is called, so tests focus it first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/binding.h"
#include "term/choice.h"
#include "term/confirm.h"
#include "term/help.h"
#include "term/table.h"
#include "term/text.h"
#include "term/text_area.h"
#include "term/text_input.h"
#include "term/viewport.h"

namespace tavro::term {
namespace {

// A key press as the decoder names it; printable keys also type themselves.
Msg Key(const std::string& name) {
  // "space" needs its own case because its name has five runes but it types a blank. Without it,
  // Type's blanks would insert nothing.
  if (name == "space") return KeyMsg{name, " "};
  // A name of exactly one rune that takes at least one cell, such as "a" or a multi-byte letter,
  // types itself. Names like "left" or "ctrl+a" have several runes and carry no text.
  if (DisplayWidth(name) >= 1 && ToRunes(name).size() == 1) return KeyMsg{name, name};
  return KeyMsg{name, ""};
}

// Sends the names in order, so named keys and single letters can be mixed in one list.
template <class W>
void Press(W& w, std::initializer_list<const char*> keys) {
  for (const char* k : keys) w.Update(Key(k));
}

template <class W>
void Type(W& w, std::string_view text) {
  // Splitting into runes makes a multi-byte character arrive as one key. A blank goes out as
  // "space", the same name the decoder uses.
  for (char32_t r : ToRunes(text)) w.Update(Key(r == U' ' ? "space" : FromRunes(std::u32string(1, r))));
}

// Each case starts from a fresh, focused TextInput. Positions count runes, not bytes: two two- and
// three-byte letters, then left, put the cursor at 1, and backspace leaves one rune at 0. Keys
// with no editing meaning (enter, tab, esc, up) change nothing. Editing keys on an empty input are
// no-ops.
TEST(TermTextInput, TypingAndEditing) {
  struct Case {
    std::vector<const char*> keys;
    std::string value;
    std::size_t pos;
  } cases[] = {
      {{"a", "b", "c"}, "abc", 3},
      {{"a", "b", "c", "left", "left", "x"}, "axbc", 2},
      {{"a", "b", "c", "backspace"}, "ab", 2},
      {{"a", "b", "c", "home", "delete"}, "bc", 0},
      {{"a", "b", "c", "ctrl+a", "ctrl+d", "ctrl+e", "z"}, "bcz", 3},
      {{"a", "space", "b", "c", "ctrl+w"}, "a ", 2},
      {{"a", "space", "b", "c", "alt+left", "ctrl+k"}, "a ", 2},
      {{"a", "space", "b", "c", "alt+left", "ctrl+u"}, "bc", 0},
      {{"a", "space", "b", "home", "alt+d"}, " b", 0},
      {{"a", "space", "b", "home", "alt+right", "x"}, "ax b", 2},
      {{"backspace", "delete", "left", "right"}, "", 0},
      {{"\xc3\xa9", "\xe4\xb8\xad", "left", "backspace"}, "\xe4\xb8\xad", 0},
      {{"a", "enter", "tab", "esc", "up", "b"}, "ab", 2},
  };
  for (const auto& c : cases) {
    TextInput in;
    in.Focus();
    for (const char* k : c.keys) in.Update(Key(k));
    // All cases share one loop, so the key list names the failing case.
    EXPECT_EQ(in.Value(), c.value) << ::testing::PrintToString(c.keys);
    EXPECT_EQ(in.Position(), c.pos) << ::testing::PrintToString(c.keys);
  }
}

// A blurred input ignores keys. A paste turns the newline into a blank and the tab into four
// blanks. It drops the lone control byte but keeps the text after it.
TEST(TermTextInput, PasteLimitAndFocus) {
  TextInput in;
  in.Update(Key("a"));
  EXPECT_EQ(in.Value(), "") << "a blurred input takes no keys";
  in.Focus();
  in.Update(PasteMsg{"two\nlines\tand \x1b[31m"});
  EXPECT_EQ(in.Value(), "two lines    and [31m");
  // char_limit cuts SetValue's "abcdefgh" to its first five runes, and later typing past the limit
  // is dropped.
  in.char_limit = 5;
  in.SetValue("abcdefgh");
  EXPECT_EQ(in.Value(), "abcde");
  Type(in, "xyz");
  EXPECT_EQ(in.Value(), "abcde");
}

// validate runs after SetValue and after every key, and ValidationError is empty when it returns
// nullopt. A value of blanks only counts as missing: " x" passes, and backspace leaves " ", which
// fails again.
TEST(TermTextInput, ValidationFollowsEveryChange) {
  TextInput in;
  in.Focus();
  in.validate = [](std::string_view v) -> std::optional<std::string> {
    if (v.find_first_not_of(' ') == std::string_view::npos) return "required";
    return std::nullopt;
  };
  in.SetValue("");
  EXPECT_EQ(in.ValidationError(), "required");
  Type(in, " x");
  EXPECT_FALSE(in.ValidationError());
  Press(in, {"backspace"});
  EXPECT_EQ(in.ValidationError(), "required");
}

TEST(TermTextInput, ViewShowsPromptPlaceholderAndScrolls) {
  TextInput in;
  in.prompt = "TQL \xe2\x80\xba ";
  in.placeholder = "owner:@me";
  // A blurred input shows the prompt followed by the placeholder.
  EXPECT_EQ(in.View().Plain(), "TQL \xe2\x80\xba owner:@me");
  in.Focus();
  const Line focused = in.View().lines[0];
  EXPECT_EQ(focused.Plain(), "TQL \xe2\x80\xba owner:@me");
  // Span 0 holds the prompt, so span 1 is where the cursor's reverse style lands.
  EXPECT_TRUE(focused.spans[1].style.reverse) << "the cursor sits on the placeholder's first letter";

  in.prompt = "";
  // With width 5 and no prompt, the view needs one cell after the text for the cursor. Eight typed
  // letters therefore show as the last four plus a blank cell.
  in.SetWidth(5);
  Type(in, "abcdefgh");
  EXPECT_EQ(in.View().Plain(), "efgh ");  // the cursor's cell after the text
  Press(in, {"home"});
  EXPECT_EQ(in.View().Plain(), "abcde");
  // Deleting shifts the window back, so the text's end stays against the cursor instead of leaving
  // blank cells. The remaining "abcde" shows its last four runes plus the cursor cell.
  Press(in, {"end", "backspace", "backspace", "backspace"});
  EXPECT_EQ(in.View().Plain(), "bcde ");  // room again for earlier text
  in.Blur();
  EXPECT_EQ(in.View().lines[0].spans.size(), 1u) << "no cursor when blurred";
}

// Enter splits a line, and backspace at a line's start joins it to the one above, leaving the
// cursor at the join (column 2). Ctrl+u deletes back to the line's start.
TEST(TermTextArea, LinesAndEditing) {
  TextArea ta;
  ta.Focus();
  Type(ta, "ab");
  Press(ta, {"enter"});
  Type(ta, "cd");
  EXPECT_EQ(ta.Value(), "ab\ncd");
  Press(ta, {"home", "backspace"});
  EXPECT_EQ(ta.Value(), "abcd");
  EXPECT_EQ(ta.CursorColumn(), 2u);
  Press(ta, {"enter", "up", "end", "delete"});
  EXPECT_EQ(ta.Value(), "abcd");
  Press(ta, {"ctrl+u"});
  EXPECT_EQ(ta.Value(), "cd");
  // The trailing carriage return in the paste becomes a line break, so the paste ends on a new
  // line before "cd".
  ta.Update(PasteMsg{"x\ny\r"});
  EXPECT_EQ(ta.Value(), "x\ny\ncd");
  EXPECT_EQ(ta.CursorLine(), 2u);
  EXPECT_EQ(ta.LineCount(), 3u);
  // Newlines count toward char_limit. "x\ny\ncd" is six runes, so only "12" of the six typed runes
  // fits under 8.
  ta.char_limit = 8;
  Type(ta, "123456");
  EXPECT_EQ(ta.Value(), "x\ny\n12cd");
  ta.Reset();
  EXPECT_EQ(ta.Value(), "");
}

// At width 4, "abcdefghij" wraps into rows of four. Up and down move one shown row at a time,
// keeping the column within the row: 10, then 6, then 2. Down clamps at the text's end, 10.
TEST(TermTextArea, SoftWrapAndMovingByShownRows) {
  TextArea ta;
  ta.prompt = "";
  ta.SetWidth(4);
  ta.SetHeight(3);
  ta.Focus();
  Type(ta, "abcdefghij");
  EXPECT_EQ(ta.View().Plain(), "abcd\nefgh\nij  ");
  Press(ta, {"up"});
  EXPECT_EQ(ta.CursorColumn(), 6u);
  Press(ta, {"up"});
  EXPECT_EQ(ta.CursorColumn(), 2u);
  Press(ta, {"down", "down", "down"});
  EXPECT_EQ(ta.CursorColumn(), 10u);
  // Filling the row "ijkl" puts the cursor on a fresh blank row. The three-row view then scrolls
  // "abcd" out.
  Type(ta, "kl");  // the row is full: the cursor goes below it
  EXPECT_EQ(ta.View().Plain(), "efgh\nijkl\n    ");
}

TEST(TermTextArea, ScrollsToTheCursor) {
  TextArea ta;
  ta.prompt = "> ";
  ta.SetWidth(10);
  ta.SetHeight(2);
  ta.Focus();
  ta.SetValue("one\ntwo\nthree\nfour");
  // The width includes the "> " prompt repeated on every row. After SetValue the cursor sits at
  // the end, so the two-row view shows the last two lines.
  EXPECT_EQ(ta.View().Plain(), "> three   \n> four    ");
  Press(ta, {"up", "up", "up"});
  EXPECT_EQ(ta.View().Plain(), "> one     \n> two     ");
  ta.SetValue("");
  ta.placeholder = "Markdown";
  // The placeholder appears on the first row only; the remaining rows show just the prompt.
  EXPECT_EQ(ta.View().Plain(), "> Markdown\n>         ");
}

// With 10 lines and height 3, the largest offset is 7. Page keys (pgdown, space, f, b, pgup) move
// by 3 and half-page keys (u, d and their ctrl forms) by 1, all clamped. For example, space goes
// from 4 to 7, f stays at 7, and up at 0 stays at 0.
TEST(TermViewport, ScrollKeys) {
  Viewport vp;
  Block content;
  for (int i = 0; i < 10; ++i) content.Append(Line("line " + std::to_string(i)));
  vp.SetContent(content);
  vp.SetSize(6, 3);
  struct Case {
    const char* key;
    int y;
  } steps[] = {
      {"down", 1}, {"j", 2}, {"k", 1}, {"pgdown", 4}, {"space", 7}, {"f", 7}, {"u", 6},
      {"ctrl+u", 5}, {"d", 6}, {"ctrl+d", 7}, {"b", 4}, {"pgup", 1}, {"up", 0}, {"up", 0},
  };
  for (const auto& s : steps) {
    vp.Update(Key(s.key));
    EXPECT_EQ(vp.YOffset(), s.y) << s.key;
  }
  // GotoBottom shows the last three lines.
  vp.GotoBottom();
  EXPECT_EQ(vp.View().Plain(), "line 7\nline 8\nline 9");
  Block shorter;
  shorter.Append(Line("only"));
  // New, shorter content clamps the offset to 0. The view is padded with blanks to the full 6 by
  // 3.
  vp.SetContent(shorter);
  EXPECT_EQ(vp.YOffset(), 0);
  EXPECT_EQ(vp.View().Plain(), "only  \n      \n      ");
}

// Each horizontal key moves by horizontal_step (3). The offset clamps at 6, the longest line's 10
// cells minus the width of 4, so the third "l" from 6 does nothing. Lines shorter than the offset
// show as blanks.
TEST(TermViewport, Sideways) {
  Viewport vp;
  vp.horizontal_step = 3;
  vp.SetContent(Text("0123456789\nab"));
  vp.SetSize(4, 2);
  Press(vp, {"right"});
  EXPECT_EQ(vp.View().Plain(), "3456\n    ");
  Press(vp, {"l", "l", "l"});
  EXPECT_EQ(vp.XOffset(), 6);
  Press(vp, {"h"});
  EXPECT_EQ(vp.XOffset(), 3);
  Press(vp, {"left", "left"});
  EXPECT_EQ(vp.XOffset(), 0);
}

// Each row has two cells: code "R-i" and title "title i".
std::vector<Row> Rows(int n) {
  std::vector<Row> rows;
  for (int i = 0; i < n; ++i) rows.push_back({"R-" + std::to_string(i), "title " + std::to_string(i)});
  return rows;
}

// Each cell is padded to its column width with one blank on either side. A 4-wide column gives "
// Code " and a 6-wide column gives " Title ", 14 cells in all. A cell longer than its column keeps
// width-1 cells plus a trailing mark, so "ABC-1" becomes "ABC" plus the mark.
TEST(TermTable, ViewPadsAndCutsCells) {
  Table t;
  t.SetColumns({{"Code", 4}, {"Title", 6}});
  t.SetRows({{"ABC-1", "short"}, {"X", "a longer title"}});
  t.SetHeight(4);
  EXPECT_EQ(t.View().Plain(),
            " Code  Title  \n"
            " ABC\xe2\x80\xa6  short  \n"
            " X     a lon\xe2\x80\xa6 \n");
  // The header is bold, the selected row (row 0 by default) uses colour 212, and other rows keep
  // the default colour.
  EXPECT_TRUE(t.View().lines[0].spans[0].style.bold);
  EXPECT_EQ(t.View().lines[1].spans[0].style.fg, 212) << "the selected row";
  EXPECT_EQ(t.View().lines[2].spans[0].style.fg, kDefaultColor);
  // SetWidth cuts the whole line to 8 cells, partway into the title cell.
  t.SetWidth(8);
  EXPECT_EQ(t.View().lines[1].Plain(), " ABC\xe2\x80\xa6  s");
}

// Height 5 leaves four rows under the header, so a page is 4 and a half page is 2. k at 0 stays at
// 0, G or end goes to 19, and g or home goes to 0. The table needs Focus to take keys.
TEST(TermTable, CursorKeysAndScrolling) {
  Table t;
  t.SetColumns({{"Code", 4}, {"Title", 8}});
  t.SetRows(Rows(20));
  t.SetHeight(5);  // four rows below the header
  t.Focus();
  struct Case {
    const char* key;
    int cursor;
  } steps[] = {
      {"down", 1}, {"j", 2}, {"up", 1}, {"k", 0}, {"k", 0}, {"pgdown", 4}, {"f", 8}, {"space", 12},
      {"b", 8}, {"pgup", 4}, {"d", 6}, {"ctrl+d", 8}, {"u", 6}, {"ctrl+u", 4}, {"G", 19}, {"end", 19},
      {"g", 0}, {"end", 19}, {"home", 0},
  };
  for (const auto& s : steps) {
    t.Update(Key(s.key));
    EXPECT_EQ(t.Cursor(), s.cursor) << s.key;
  }
  // Jumping to 9 scrolls so rows 6 to 9 fill the four visible rows, with the cursor on the bottom
  // one.
  t.SetCursor(9);
  const std::string view = t.View().Plain();
  EXPECT_NE(view.find("R-9"), std::string::npos);
  EXPECT_NE(view.find("R-6"), std::string::npos);
  EXPECT_EQ(view.find("R-5 "), std::string::npos) << view;
  t.Blur();
  t.Update(Key("down"));
  EXPECT_EQ(t.Cursor(), 9) << "a blurred table takes no keys";
}

// SetRows keeps the cursor index while it is still in range, and otherwise moves it to the new
// last row: 7 survives nine rows, but three rows move it to 2.
TEST(TermTable, RowsReplacedKeepTheCursorWherePossible) {
  Table t;
  t.SetColumns({{"Code", 4}});
  t.SetRows(Rows(10));
  t.SetCursor(7);
  t.SetRows(Rows(9));
  EXPECT_EQ(t.Cursor(), 7);
  t.SetRows(Rows(3));
  EXPECT_EQ(t.Cursor(), 2);
  ASSERT_NE(t.SelectedRow(), nullptr);
  EXPECT_EQ((*t.SelectedRow())[0], "R-2");
  t.SetRows({});
  // With no rows there is no selection, yet View still fills the table's full height.
  EXPECT_EQ(t.SelectedRow(), nullptr);
  EXPECT_EQ(t.View().Height(), t.Height());
}

// Four options as label and value; the first value is "-". The multi-byte labels exercise case
// folding when filtering.
std::vector<Option> People() {
  return {{"Nobody", "-"}, {"Ay\xc5\x9f" "e Y\xc4\xb1lmaz", "7"}, {"\xc3\x96mer Kaya", "9"}, {"Bob Owen", "12"}};
}

// The cursor starts on the first option. Down and j move it, and down stops at the last option, so
// two downs from "9" end at "12". g goes back to the first option.
TEST(TermSingleChoice, CursorAndValue) {
  SingleChoice c;
  c.SetOptions(People());
  EXPECT_EQ(c.Value(), "-");
  Press(c, {"down", "j"});
  EXPECT_EQ(c.Value(), "9");
  Press(c, {"down", "down"});
  EXPECT_EQ(c.Value(), "12");
  Press(c, {"g"});
  EXPECT_EQ(c.Value(), "-");
  EXPECT_TRUE(c.SetValue("7"));
  // SetValue returns false for an unknown value and leaves the choice as it was.
  EXPECT_FALSE(c.SetValue("nope"));
  EXPECT_EQ(c.Value(), "7");
  // The cursor row is marked "> " and the others are indented by two blanks.
  EXPECT_EQ(c.View().Plain(), "  Nobody\n> Ay\xc5\x9f" "e Y\xc4\xb1lmaz\n  \xc3\x96mer Kaya\n  Bob Owen");
}

// New options keep the chosen value where it still exists, even at another index. Otherwise the
// cursor falls to the first option. An empty list leaves no value and no selection.
TEST(TermSingleChoice, NewOptionsKeepTheChoiceByValue) {
  SingleChoice c;
  c.SetOptions(People());
  c.SetValue("9");
  c.SetOptions({{"Bob Owen", "12"}, {"\xc3\x96mer K.", "9"}});
  EXPECT_EQ(c.Value(), "9");
  c.SetOptions({{"Other", "1"}});
  EXPECT_EQ(c.Value(), "1");
  c.SetOptions({});
  EXPECT_EQ(c.Value(), "");
  EXPECT_EQ(c.Selected(), nullptr);
}

// "/" opens a filter line shown above the matches, and the filter takes letters while it is open.
// Enter closes the line but keeps the filter. Esc drops the filter and restores the full list,
// keeping the option under the cursor. When the filter matches nothing, esc returns to the first
// option.
TEST(TermSingleChoice, Filtering) {
  SingleChoice c;
  c.SetOptions(People());
  Press(c, {"/"});
  EXPECT_TRUE(c.Filtering());
  Type(c, "\xc3\xb6");  // ö matches Ömer
  EXPECT_EQ(c.Value(), "9");
  EXPECT_EQ(c.View().Plain(), "/ \xc3\xb6 \n> \xc3\x96mer Kaya");
  Press(c, {"backspace"});
  Type(c, "OW");  // case folded: Bob Owen; "j" and "k" are letters while filtering
  EXPECT_EQ(c.Value(), "12");
  Press(c, {"enter"});
  EXPECT_FALSE(c.Filtering());
  EXPECT_EQ(c.View().Plain(), "/ OW\n> Bob Owen");
  Press(c, {"/", "esc"});
  EXPECT_EQ(c.Value(), "12") << "dropping the filter keeps the option under the cursor";
  EXPECT_EQ(c.View().Height(), 4);
  Press(c, {"/"});
  Type(c, "zzz");
  EXPECT_EQ(c.Value(), "");
  Press(c, {"esc"});
  EXPECT_EQ(c.Value(), "-");
  // With filtering turned off, "/" is ignored.
  c.SetFilterable(false);
  Press(c, {"/"});
  EXPECT_FALSE(c.Filtering());
}

// Enter on a filter that hides every option keeps the line open. NothingMatches holds only while a
// filter hides every option, so an empty widget reports false.
TEST(TermChoice, AFilterThatMatchesNothingIsNotKept) {
  SingleChoice one;
  MultiChoice many;
  one.SetOptions(People());
  many.SetOptions(People());
  auto filter = [](auto& c, std::string_view text) {
    Press(c, {"/"});
    Type(c, text);
    Press(c, {"enter"});
  };
  filter(one, "zzz");
  filter(many, "zzz");
  EXPECT_TRUE(one.Filtering()) << "enter leaves the line open";
  EXPECT_TRUE(many.Filtering());
  EXPECT_TRUE(one.NothingMatches());
  EXPECT_TRUE(many.NothingMatches());
  EXPECT_EQ(one.Selected(), nullptr);
  Press(one, {"esc"});
  Press(many, {"esc"});
  EXPECT_FALSE(one.NothingMatches());
  filter(one, "bob");
  EXPECT_FALSE(one.Filtering()) << "a filter that shows an option is kept";
  EXPECT_EQ(one.Value(), "12");
  SingleChoice none;
  EXPECT_FALSE(none.NothingMatches()) << "no options is not a filter's doing";
}

// With height 3, end scrolls so the last option sits on the bottom row. Pgup moves by 3 (9 to 6)
// and the window follows, putting 6 on the top row.
TEST(TermSingleChoice, ScrollsWithinItsHeight) {
  SingleChoice c;
  std::vector<Option> many;
  for (int i = 0; i < 10; ++i) many.push_back({"option " + std::to_string(i), std::to_string(i)});
  c.SetOptions(many);
  c.SetHeight(3);
  EXPECT_EQ(c.View().Height(), 3);
  Press(c, {"end"});
  EXPECT_EQ(c.View().Plain(), "  option 7\n  option 8\n> option 9");
  Press(c, {"pgup"});
  EXPECT_EQ(c.Value(), "6");
  EXPECT_EQ(c.View().Plain(), "> option 6\n  option 7\n  option 8");
}

// Space and x both toggle the option under the cursor. Values come back in option order, not in
// the order chosen. Ctrl+a chooses every option unless all are already chosen, in which case it
// clears them.
TEST(TermMultiChoice, ChoosingAndLimits) {
  MultiChoice m;
  m.SetOptions({{"bug", "bug"}, {"ui", "ui"}, {"api", "api"}});
  Press(m, {"space", "down", "down", "x"});
  EXPECT_EQ(m.Values(), (std::vector<std::string>{"bug", "api"}));
  EXPECT_EQ(m.View().Plain(), "  [x] bug\n  [ ] ui\n> [x] api");
  Press(m, {"x"});
  EXPECT_EQ(m.Values(), std::vector<std::string>{"bug"});
  Press(m, {"ctrl+a"});
  EXPECT_EQ(m.Values().size(), 3u);
  Press(m, {"ctrl+a"});
  EXPECT_TRUE(m.Values().empty());
  // With limit 1, space chooses "api" and the second space on "ui" is refused.
  m.limit = 1;
  Press(m, {"space", "up", "space"});
  EXPECT_EQ(m.Values(), std::vector<std::string>{"api"});
  m.SetOptions({{"api", "api"}, {"docs", "docs"}});
  EXPECT_EQ(m.Values(), std::vector<std::string>{"api"}) << "chosen values survive new options";
  // SetValues ignores values that no option has.
  m.SetValues({"docs", "gone"});
  EXPECT_EQ(m.Values(), std::vector<std::string>{"docs"});
  Press(m, {"/"});
  Type(m, "x");  // typed into the filter, not a toggle
  EXPECT_EQ(m.Values(), std::vector<std::string>{"docs"});
}

// The value starts as true. Left and n give false; l and Y give true. Pressing n twice stays
// false, and enter keeps the current value.
TEST(TermConfirm, ChoosesWithArrowsAndLetters) {
  Confirm c;
  c.affirmative = "Create";
  c.negative = "Cancel";
  EXPECT_TRUE(c.Value());
  struct Case {
    const char* key;
    bool value;
  } steps[] = {{"left", false}, {"l", true}, {"n", false}, {"n", false}, {"Y", true}, {"enter", true}};
  for (const auto& s : steps) {
    c.Update(Key(s.key));
    EXPECT_EQ(c.Value(), s.value) << s.key;
  }
  const Block v = c.View();
  EXPECT_EQ(v.Plain(), "   Create        Cancel   ");
  // Span 1 holds the affirmative label, styled chosen while the value is true and other while it
  // is false.
  EXPECT_EQ(v.lines[0].spans[1], (Span{"Create", c.styles.chosen}));
  c.SetValue(false);
  EXPECT_EQ(c.View().lines[0].spans[1], (Span{"Create", c.styles.other}));
}

// A binding matches on the key name only, case-sensitively, so "Q" misses "q". A key whose typed
// text is empty still matches. A disabled binding never matches.
TEST(TermBinding, Matches) {
  const Binding quit{{"q", "ctrl+c"}, "q", "quit"};
  EXPECT_TRUE(quit.Matches({"q", "q"}));
  EXPECT_TRUE(quit.Matches({"ctrl+c", ""}));
  EXPECT_FALSE(quit.Matches({"Q", "Q"}));
  Binding off = quit;
  off.enabled = false;
  EXPECT_FALSE(off.Matches({"q", "q"}));
}

// The short view joins each enabled binding's "key description" with a separator and skips
// disabled ones. Width 0 means no limit.
TEST(TermHelp, ShortAndFullViews) {
  const Binding up{{"up", "k"}, "\xe2\x86\x91/k", "up"};
  const Binding open{{"enter"}, "enter", "open"};
  const Binding quit{{"q"}, "q", "quit"};
  Binding hidden{{"x"}, "x", "hidden"};
  hidden.enabled = false;
  Help h;
  EXPECT_EQ(h.View({up, hidden, open, quit}, {}).Plain(), "\xe2\x86\x91/k up \xe2\x80\xa2 enter open \xe2\x80\xa2 q quit");
  // At width 21 the third binding does not fit, so an ellipsis ends the line. At width 20 even
  // that is dropped.
  h.width = 21;
  EXPECT_EQ(h.ShortView({up, open, quit}).Plain(), "\xe2\x86\x91/k up \xe2\x80\xa2 enter open \xe2\x80\xa6");
  h.width = 20;  // no room for the ellipsis either
  EXPECT_EQ(h.ShortView({up, open, quit}).Plain(), "\xe2\x86\x91/k up \xe2\x80\xa2 enter open");
  // In the full view each group becomes a column, with key and description padded to the group's
  // widest entry. A group shorter than the others leaves blank cells below it.
  h.width = 0;
  h.show_all = true;
  EXPECT_EQ(h.View({}, {{up, open}, {quit}}).Plain(),
            "\xe2\x86\x91/k   up      q quit\n"
            "enter open          ");
  // At width 14 the second group does not fit and is replaced by the trailing mark.
  h.width = 14;
  EXPECT_EQ(h.FullView({{up, open}, {quit}}).Plain(), "\xe2\x86\x91/k   up   \xe2\x80\xa6\nenter open  ");
}

}  // namespace
}  // namespace tavro::term
