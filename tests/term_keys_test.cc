/*
 * Tests KeyDecoder, which turns raw terminal input into events: a KeyMsg with a key name and typed
 * text, or a PasteMsg with pasted text. Feed takes one read's bytes and returns only the events
 * that are complete. It holds back a possible escape sequence or a partial UTF-8 character, which
 * Pending reports. Expire flushes those held bytes as if the escape timeout had passed. A
 * bracketed paste is gathered across reads until its end marker arrives; InPaste reports it, and
 * Expire leaves it alone. The shared key table is decoded both in one read and one byte per read,
 * and the results must match.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/keys.h"

namespace tavro::term {
namespace {

// Every event as one string: a key's name, or "paste:" and the text.
std::vector<std::string> Names(const std::vector<InputEvent>& events) {
  // Any event that is not a KeyMsg is read as a PasteMsg; std::get throws bad_variant_access if it
  // holds neither.
  std::vector<std::string> out;
  for (const InputEvent& e : events) {
    if (const auto* k = std::get_if<KeyMsg>(&e))
      out.push_back(k->name);
    else
      out.push_back("paste:" + std::get<PasteMsg>(e).text);
  }
  return out;
}

// Sends all bytes in one Feed, then calls Expire, so bytes still held at the end are resolved as
// at the timeout. For example, a lone "\x1b" gives "esc" only through Expire.
std::vector<std::string> DecodeWhole(std::string_view bytes) {
  KeyDecoder d;
  auto events = Names(d.Feed(bytes));
  for (auto& n : Names(d.Expire())) events.push_back(n);
  return events;
}

// Each byte goes in its own Feed, so the decoder must rebuild multi-byte UTF-8 characters and
// escape sequences from bytes it held over between calls.
std::vector<std::string> DecodeByteByByte(std::string_view bytes) {
  KeyDecoder d;
  std::vector<std::string> events;
  for (char c : bytes)
    for (auto& n : Names(d.Feed(std::string_view(&c, 1)))) events.push_back(n);
  for (auto& n : Names(d.Expire())) events.push_back(n);
  return events;
}

struct Case {
  const char* bytes;
  const char* name;
};

// Each entry must decode to exactly one event with that name.
const Case kKeys[] = {
    {"a", "a"},
    {"Q", "Q"},
    {"?", "?"},
    {"/", "/"},
    {" ", "space"},
    {"\r", "enter"},
    {"\t", "tab"},
    {"\x7f", "backspace"},
    {"\x08", "backspace"},
    {"\x01", "ctrl+a"},
    {"\x03", "ctrl+c"},
    {"\x04", "ctrl+d"},
    {"\x0a", "ctrl+j"},
    {"\x13", "ctrl+s"},
    {"\x15", "ctrl+u"},
    {"\x1a", "ctrl+z"},
    {"\x00", "ctrl+@"},
    {"\x1c", "ctrl+\\"},
    {"\xc3\xa9", "\xc3\xa9"},              // é
    {"\xe4\xb8\xad", "\xe4\xb8\xad"},      // 中
    {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},  // an emoji
    // xterm, normal and application cursor keys
    {"\x1b[A", "up"},
    {"\x1b[B", "down"},
    {"\x1b[C", "right"},
    {"\x1b[D", "left"},
    {"\x1bOA", "up"},
    {"\x1bOD", "left"},
    {"\x1b[H", "home"},
    {"\x1b[F", "end"},
    {"\x1bOH", "home"},
    {"\x1bOF", "end"},
    {"\x1b[1~", "home"},
    {"\x1b[4~", "end"},
    {"\x1b[7~", "home"},  // rxvt
    {"\x1b[8~", "end"},   // rxvt
    {"\x1b[2~", "insert"},
    {"\x1b[3~", "delete"},
    {"\x1b[5~", "pgup"},
    {"\x1b[6~", "pgdown"},
    {"\x1b[Z", "shift+tab"},
    // modifiers
    {"\x1b[1;2A", "shift+up"},
    {"\x1b[1;2B", "shift+down"},
    {"\x1b[1;2C", "shift+right"},
    {"\x1b[1;2D", "shift+left"},
    {"\x1b[1;5C", "ctrl+right"},
    {"\x1b[1;3D", "alt+left"},
    {"\x1b[1;6D", "ctrl+shift+left"},
    {"\x1b[3;5~", "ctrl+delete"},
    {"\x1b[a", "shift+up"},     // rxvt
    {"\x1b[d", "shift+left"},   // rxvt
    {"\x1b[c", "shift+right"},  // rxvt
    {"\x1bOd", "ctrl+left"},    // rxvt
    {"\x1b[3$", "shift+delete"},  // rxvt
    {"\x1b[5^", "ctrl+pgup"},     // rxvt
    // function keys: xterm, vt220, rxvt, the Linux console
    {"\x1bOP", "f1"},
    {"\x1bOS", "f4"},
    {"\x1b[11~", "f1"},
    {"\x1b[15~", "f5"},
    {"\x1b[17~", "f6"},
    {"\x1b[21~", "f10"},
    {"\x1b[23~", "f11"},
    {"\x1b[24~", "f12"},
    {"\x1b[1;2P", "shift+f1"},
    {"\x1b[[A", "f1"},
    {"\x1b[[E", "f5"},
    // Alt as an Escape prefix
    {"\x1bx", "alt+x"},
    {"\x1b\r", "alt+enter"},
    {"\x1b\x7f", "alt+backspace"},
    {"\x1b\x01", "ctrl+alt+a"},
    {"\x1b\xc3\xa9", "alt+\xc3\xa9"},
    // keys reported by code point
    {"\x1b[13;2u", "shift+enter"},
    {"\x1b[97;5u", "ctrl+a"},
    {"\x1b[27u", "esc"},
};

TEST(KeyDecoder, NamesEveryKey) {
  for (const Case& c : kKeys) {
    // For the "\x00" entry, c.bytes[0] is zero and the C string is empty, so a one-byte string
    // holding '\0' is built instead.
    const std::string bytes = c.bytes[0] ? std::string(c.bytes) : std::string(1, '\0');
    EXPECT_EQ(DecodeWhole(bytes), std::vector<std::string>{c.name}) << "bytes " << testing::PrintToString(bytes);
  }
}

TEST(KeyDecoder, SameKeysWhenBytesArriveOneByOne) {
  for (const Case& c : kKeys) {
    const std::string bytes = c.bytes[0] ? std::string(c.bytes) : std::string(1, '\0');
    EXPECT_EQ(DecodeByteByByte(bytes), std::vector<std::string>{c.name}) << "bytes " << testing::PrintToString(bytes);
  }
}

// Only keys that type something carry text; space is named "space" but types " ". Enter, cursor,
// alt-prefixed and control keys carry empty text. Feed alone must produce each event, with no
// Expire.
TEST(KeyDecoder, TypedTextOnlyForPrintableKeys) {
  struct TextCase {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"a", "a"}, {" ", " "}, {"\xc3\xa9", "\xc3\xa9"}, {"\r", ""}, {"\x1b[A", ""}, {"\x1bx", ""}, {"\x13", ""},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    auto events = d.Feed(c.bytes);
    // ASSERT stops the case before events[0] would be read from an empty vector.
    ASSERT_EQ(events.size(), 1u) << c.bytes;
    EXPECT_EQ(std::get<KeyMsg>(events[0]).text, c.text) << testing::PrintToString(std::string(c.bytes));
  }
}

// A single read that mixes characters and sequences is split after each one, in order.
TEST(KeyDecoder, SeveralKeysInOneRead) {
  EXPECT_EQ(DecodeWhole("ab\x1b[A\r\x1b[1;2Cq"),
            (std::vector<std::string>{"a", "b", "up", "enter", "shift+right", "q"}));
}

// A lone ESC might begin a longer sequence, so Feed keeps it and only Expire turns it into "esc".
TEST(KeyDecoder, LoneEscapeWaitsForTheTimeout) {
  KeyDecoder d;
  EXPECT_TRUE(d.Feed("\x1b").empty());
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(Names(d.Expire()), std::vector<std::string>{"esc"});
  EXPECT_FALSE(d.Pending());
}

// A sequence spread over three reads yields nothing until its final letter arrives; the "x" after
// it in the same read follows at once.
TEST(KeyDecoder, EscapeThenMoreInTheNextRead) {
  KeyDecoder d;
  EXPECT_TRUE(d.Feed("\x1b[").empty());
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(Names(d.Feed("1;2")), std::vector<std::string>{});
  EXPECT_EQ(Names(d.Feed("Dx")), (std::vector<std::string>{"shift+left", "x"}));
  EXPECT_FALSE(d.Pending());
}

// Leftovers at the timeout: ESC followed by one byte that could have opened a sequence becomes alt
// plus that byte. A sequence cut off after its parameters, or half a character, yields nothing.
TEST(KeyDecoder, ExpiredPartialSequences) {
  struct ExpireCase {
    const char* bytes;
    std::vector<std::string> names;
  } cases[] = {
      {"\x1b[", {"alt+["}},
      {"\x1bO", {"alt+O"}},
      {"\x1b[1;", {}},     // cut short: means nothing
      {"\xe4\xb8", {}},    // half a character
      {"\x1b\x1b", {"esc", "esc"}},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeWhole(c.bytes), c.names) << testing::PrintToString(std::string(c.bytes));
}

// Unusable bytes are skipped without affecting their neighbours. Unknown sequences, including
// reports the terminal sends, are consumed whole, so their tails never show up as typed keys.
TEST(KeyDecoder, BadBytesAndUnknownSequencesAreDropped) {
  EXPECT_EQ(DecodeWhole("a\xff" "b"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(DecodeWhole("\x1b[?1;2c" "x"), std::vector<std::string>{"x"});  // a device report
  EXPECT_EQ(DecodeWhole("\x1b[I\x1b[O"), std::vector<std::string>{});       // focus reports
  EXPECT_EQ(DecodeWhole("\x1b[99~"), std::vector<std::string>{});
  EXPECT_EQ(DecodeWhole("\xc2\x9b"), std::vector<std::string>{});  // a C1 control as UTF-8
}

// Between the start and end markers, CR LF and a lone CR both become LF and tabs are kept. An
// escape sequence inside stays raw text instead of becoming "up". Keys on either side decode
// normally.
TEST(KeyDecoder, BracketedPasteIsOneEvent) {
  const std::string paste = "k\x1b[200~line one\r\nline\ttwo\rq \x1b[A\x1b[201~j";
  const std::vector<std::string> want = {"k", "paste:line one\nline\ttwo\nq \x1b[A", "j"};
  EXPECT_EQ(DecodeWhole(paste), want);
  EXPECT_EQ(DecodeByteByByte(paste), want);
}

// During a paste, Pending is false and Expire returns nothing, so a slow paste is never cut by the
// timeout. The partial end marker is held until "1~" completes it and does not join the text.
TEST(KeyDecoder, PasteWaitsForItsEndWithoutTimeout) {
  KeyDecoder d;
  EXPECT_TRUE(d.Feed("\x1b[200~abc\x1b[20").empty());
  EXPECT_TRUE(d.InPaste());
  EXPECT_FALSE(d.Pending());
  EXPECT_TRUE(d.Expire().empty());
  EXPECT_EQ(Names(d.Feed("1~")), std::vector<std::string>{"paste:abc"});
  EXPECT_FALSE(d.InPaste());
}

// A paste with nothing between its markers still yields one PasteMsg, with empty text.
TEST(KeyDecoder, EmptyPaste) { EXPECT_EQ(DecodeWhole("\x1b[200~\x1b[201~"), std::vector<std::string>{"paste:"}); }

}  // namespace
}  // namespace tavro::term
