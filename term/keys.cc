/*
 * Decodes raw terminal input into key and paste events. KeyDecoder::Feed adds the bytes to a
 * buffer and parses one event after another from its start with ParseOne. ParseOne sends escape
 * sequences to the CSI and SS3 parsers, names control bytes, and turns UTF-8 runes into keys that
 * carry text. An event cut off at the end of the input stays in the buffer for the next Feed.
 * Between the bracketed-paste markers the bytes are gathered raw into a single PasteMsg. Expire
 * turns a leftover escape prefix into a key when no more bytes arrive.
 */
#include "term/keys.h"

#include <optional>

#include "base/utf8_rune.h"
#include "term/text.h"

namespace tavro::term {

namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kPasteEnd = "\x1b[201~";

// One event read from the start of the input.
struct Parsed {
  bool complete = true;  // false: the input ends inside the event
  // How many bytes the event takes from the input.
  std::size_t length = 0;
  std::optional<KeyMsg> key;  // none: the bytes mean nothing we report
  // Set only for ESC [ 200 ~, which switches Feed into paste mode.
  bool paste_start = false;
};

Parsed Incomplete() { return {.complete = false}; }
Parsed Key(std::size_t length, std::string name, std::string text = {}) {
  return {.length = length, .key = KeyMsg{std::move(name), std::move(text)}};
}
// Takes bytes without reporting any event.
Parsed Nothing(std::size_t length) { return {.length = length}; }

std::string ControlName(unsigned char c) {
  switch (c) {
    case 0x00: return "ctrl+@";
    case 0x08: return "backspace";
    case 0x09: return "tab";
    case 0x0D: return "enter";
    case 0x1B: return "esc";
    case 0x1C: return "ctrl+\\";
    case 0x1D: return "ctrl+]";
    case 0x1E: return "ctrl+^";
    case 0x1F: return "ctrl+_";
    case 0x7F: return "backspace";
  }
  // The remaining control bytes map to letters: 0x01 gives "ctrl+a" and 0x1A gives "ctrl+z".
  return std::string("ctrl+") + static_cast<char>('a' + c - 1);
}

// The xterm modifier parameter: 1 + (shift 1, alt 2, ctrl 4).
std::string Modified(std::string name, int modifier) {
  // Modifier 6 is 1 + 5, so m = 5 and "up" becomes "ctrl+shift+up". A shift on shift+tab is not
  // added twice.
  const int m = modifier > 1 ? modifier - 1 : 0;
  std::string prefix;
  if (m & 4) prefix += "ctrl+";
  if (m & 2) prefix += "alt+";
  if ((m & 1) && name != "shift+tab") prefix += "shift+";
  return prefix + name;
}

// Keys of the "ESC [ n ~" family and its rxvt variants.
const char* TildeKey(int n) {
  switch (n) {
    case 1: case 7: return "home";
    case 2: return "insert";
    case 3: return "delete";
    case 4: case 8: return "end";
    case 5: return "pgup";
    case 6: return "pgdown";
    case 11: return "f1";
    case 12: return "f2";
    case 13: return "f3";
    case 14: return "f4";
    case 15: return "f5";
    case 17: return "f6";
    case 18: return "f7";
    case 19: return "f8";
    case 20: return "f9";
    case 21: return "f10";
    case 23: return "f11";
    case 24: return "f12";
  }
  return nullptr;
}

const char* LetterKey(char final) {
  switch (final) {
    case 'A': return "up";
    case 'B': return "down";
    case 'C': return "right";
    case 'D': return "left";
    case 'H': return "home";
    case 'F': return "end";
    case 'P': return "f1";
    case 'Q': return "f2";
    case 'R': return "f3";
    case 'S': return "f4";
  }
  return nullptr;
}

// Numeric parameters separated by ';'; sub-parameters after ':' are ignored
// and an empty parameter is 0.
std::vector<int> Params(std::string_view s) {
  // The list starts with one 0, so "" gives {0} and ";5" gives {0, 5}.
  std::vector<int> out{0};
  bool in_sub = false;
  for (char c : s) {
    if (c == ';') {
      out.push_back(0);
      in_sub = false;
    } else if (c == ':') {
      in_sub = true;
    } else if (c >= '0' && c <= '9' && !in_sub && out.back() < 100000) {
      out.back() = out.back() * 10 + (c - '0');
    }
  }
  return out;
}

std::optional<KeyMsg> CsiKey(std::string_view params, char final) {
  // Sequences with a private marker, such as '<', give no key, but ParseCsi still takes their
  // bytes.
  if (!params.empty() && (params[0] == '<' || params[0] == '=' || params[0] == '>' || params[0] == '?'))
    return std::nullopt;
  const std::vector<int> p = Params(params);
  // Without a second parameter the modifier is 1, which means none.
  const int modifier = p.size() > 1 ? p[1] : 1;
  auto named = [](std::string name) { return KeyMsg{std::move(name), {}}; };
  if (final == 'Z') return named("shift+tab");
  if (const char* k = LetterKey(final)) return named(Modified(k, modifier));
  switch (final) {
    case 'a': return named("shift+up");
    case 'b': return named("shift+down");
    case 'c': return named("shift+right");
    case 'd': return named("shift+left");
    case '~': case '$': case '^': case '@': {
      const char* k = TildeKey(p[0]);
      if (!k) return std::nullopt;
      // '$' implies shift (2), '^' ctrl (5) and '@' ctrl+shift (6), so ESC [ 3 ^ is "ctrl+delete".
      const int m = final == '~' ? modifier : final == '$' ? 2 : final == '^' ? 5 : 6;
      return named(Modified(k, m));
    }
    case 'u': {
      // A key reported by its code point, as terminals with extended
      // keyboard reporting do for combinations the classic codes cannot tell.
      const int code = p[0];
      std::string base, text;
      if (code == 9) {
        base = "tab";
      } else if (code == 13) {
        base = "enter";
      } else if (code == 27) {
        base = "esc";
      } else if (code == 127 || code == 8) {
        base = "backspace";
      } else if (code == 32) {
        base = "space";
        text = " ";
      } else if (code > 32 && code <= 0x10FFFF && !IsControl(static_cast<char32_t>(code)) &&
                 !IsFormat(static_cast<char32_t>(code))) {
        AppendRune(base, static_cast<char32_t>(code));
        text = base;
      } else {
        return std::nullopt;
      }
      // Only an unmodified key carries text. ESC [ 97;5u becomes "ctrl+a" with no text.
      if (modifier <= 1) return KeyMsg{base, text};
      return named(Modified(base, modifier));
    }
  }
  return std::nullopt;
}

Parsed ParseCsi(std::string_view s) {
  // ESC [ with nothing after it needs more bytes.
  if (s.size() < 3) return Incomplete();
  if (s[2] == '[') {  // the Linux console's F1..F5: ESC [ [ A..E
    if (s.size() < 4) return Incomplete();
    if (s[3] >= 'A' && s[3] <= 'E') return Key(4, "f" + std::to_string(s[3] - 'A' + 1));
    return Nothing(4);
  }
  std::size_t j = 2;
  while (j < s.size() && s[j] >= 0x30 && s[j] <= 0x3F) ++j;
  // Parameter bytes (0x30 to 0x3F) are the digits, ':', ';' and the private markers.
  const std::string_view params = s.substr(2, j - 2);
  // rxvt ends shifted keys with '$', which is otherwise an intermediate byte.
  while (j < s.size() && s[j] >= 0x20 && s[j] <= 0x2F && s[j] != '$') ++j;
  // The sequence is still open, so it stays buffered until Expire.
  if (j == s.size()) return Incomplete();
  const char final = s[j];
  // Without a valid final byte, only ESC [ is taken, as "alt+[", and the bytes after it are parsed
  // again as ordinary input.
  if (!(final >= 0x40 && final <= 0x7E) && final != '$') return Key(2, "alt+[");
  // The paste start reports no key. It only switches modes.
  if (final == '~' && params == "200") return {.length = j + 1, .paste_start = true};
  return {.length = j + 1, .key = CsiKey(params, final)};
}

Parsed ParseSs3(std::string_view s) {
  std::size_t j = 2;
  while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) ++j;
  if (j == s.size()) return Incomplete();
  const std::vector<int> p = Params(s.substr(2, j - 2));
  // The last parameter is the modifier, so ESC O 1;5A is "ctrl+up". A missing or empty parameter
  // means none.
  const int modifier = p.back() > 0 ? p.back() : 1;
  const char final = s[j];
  if (const char* k = LetterKey(final)) return Key(j + 1, Modified(k, modifier));
  switch (final) {
    case 'M': return Key(j + 1, "enter");
    case 'a': return Key(j + 1, "ctrl+up");
    case 'b': return Key(j + 1, "ctrl+down");
    case 'c': return Key(j + 1, "ctrl+right");
    case 'd': return Key(j + 1, "ctrl+left");
  }
  return Nothing(j + 1);
}

Parsed ParseOne(std::string_view s);

Parsed ParseEscape(std::string_view s) {
  if (s.size() < 2) return Incomplete();
  if (s[1] == '[') return ParseCsi(s);
  if (s[1] == 'O') return ParseSs3(s);
  // For ESC ESC, the first escape is reported alone and the second is parsed next.
  if (s[1] == kEsc) return Key(1, "esc");
  // Escape before a key is how terminals send that key with Alt.
  Parsed inner = ParseOne(s.substr(1));
  if (!inner.complete) return Incomplete();
  // If the bytes after the escape make no key, only the escape is reported and only one byte is
  // taken.
  if (!inner.key) return Key(1, "esc");
  std::string name = inner.key->name;
  // Alt goes after ctrl, so ESC followed by 0x01 is "ctrl+alt+a". The key's text is dropped.
  if (name.starts_with("ctrl+"))
    name.insert(5, "alt+");
  else
    name.insert(0, "alt+");
  return Key(inner.length + 1, std::move(name));
}

Parsed ParseOne(std::string_view s) {
  const auto c = static_cast<unsigned char>(s[0]);
  if (c == kEsc) return ParseEscape(s);
  if (c < 0x20 || c == 0x7F) return Key(1, ControlName(c));
  if (c == ' ') return Key(1, "space", " ");
  if (c < 0x80) return Key(1, std::string(1, static_cast<char>(c)), std::string(1, static_cast<char>(c)));
  // A rune that IsCutRune reports waits for more input instead of being decoded.
  if (IsCutRune(s)) return Incomplete();
  Rune r = DecodeRune(s);
  // A byte that does not decode is skipped on its own, and the bytes after it are parsed again.
  if (r.value == kReplacementChar && r.size == 1) return Nothing(1);
  const auto n = static_cast<std::size_t>(r.size);
  if (IsControl(r.value) || IsFormat(r.value)) return Nothing(n);
  std::string text(s.substr(0, n));
  return Key(n, text, text);
}

std::string NormalizeBreaks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out += '\n';
      // "\r\n" becomes one '\n'.
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::vector<InputEvent> KeyDecoder::Feed(std::string_view bytes) {
  buffer_.append(bytes);
  std::vector<InputEvent> events;
  const std::string_view in = buffer_;
  std::size_t i = 0;
  while (i < in.size()) {
    if (in_paste_) {
      const std::size_t end = in.find(kPasteEnd, i);
      if (end == std::string_view::npos) {
        // Keep what may be the start of the closing sequence for later.
        const std::size_t keep = std::min(in.size() - i, kPasteEnd.size() - 1);
        paste_.append(in.substr(i, in.size() - i - keep));
        i = in.size() - keep;
        break;
      }
      paste_.append(in.substr(i, end - i));
      // The paste is reported in one piece, and only when its end marker has arrived.
      events.push_back(PasteMsg{NormalizeBreaks(paste_)});
      paste_.clear();
      in_paste_ = false;
      i = end + kPasteEnd.size();
      continue;
    }
    Parsed p = ParseOne(in.substr(i));
    // The unfinished event stays in the buffer for the next Feed or for Expire.
    if (!p.complete) break;
    if (p.paste_start) in_paste_ = true;
    if (p.key) events.push_back(std::move(*p.key));
    i += p.length;
  }
  // Only the bytes that were used are dropped, and the rest waits.
  buffer_.erase(0, i);
  return events;
}

std::vector<InputEvent> KeyDecoder::Expire() {
  std::vector<InputEvent> events;
  // Nothing expires inside a paste, since its end marker may still come.
  if (in_paste_ || buffer_.empty()) return events;
  // Only these three prefixes become keys. "\x1bO" is read as Alt with 'O'.
  if (buffer_ == "\x1b")
    events.push_back(KeyMsg{"esc", {}});
  else if (buffer_ == "\x1b[")
    events.push_back(KeyMsg{"alt+[", {}});
  else if (buffer_ == "\x1bO")
    events.push_back(KeyMsg{"alt+O", {}});
  // Anything else is the cut-off start of a sequence and means nothing.
  buffer_.clear();
  return events;
}

}  // namespace tavro::term
