// Turning the bytes a terminal sends into key presses and pastes. The
// decoder is pure and incremental: bytes go in as they arrive, split
// anywhere, and complete events come out.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavro::term {

// A key press. Names are those the key bindings use: "enter", "esc", "tab",
// "shift+tab", "backspace", "delete", "insert", "up", "down", "left",
// "right", "home", "end", "pgup", "pgdown", "f1".."f12", "space",
// "ctrl+a".."ctrl+z" (but "enter", "tab" and "backspace" for the control
// codes those keys send), and modifiers as prefixes in the order
// "ctrl+alt+shift+" ("shift+left", "ctrl+up", "alt+x"). A printable
// character is named by itself: "q", "?", "H", "é".
struct KeyMsg {
  std::string name;
  // What the key types into a text field: the character of a printable key
  // or of the space bar, empty for every other key (alt+x included).
  std::string text;
  bool operator==(const KeyMsg&) const = default;
};

// Text pasted while the terminal brackets pastes, delivered whole. Line
// breaks are "\n" whatever the terminal sent.
struct PasteMsg {
  std::string text;
  bool operator==(const PasteMsg&) const = default;
};

using InputEvent = std::variant<KeyMsg, PasteMsg>;

class KeyDecoder {
 public:
  std::vector<InputEvent> Feed(std::string_view bytes);

  // True when the bytes so far end inside an escape or UTF-8 sequence. The
  // caller waits a short while for the rest and then calls Expire(): a lone
  // Escape is the Escape key, not the start of a sequence.
  bool Pending() const { return !buffer_.empty() && !in_paste_; }
  // Inside a bracketed paste, which ends only with its closing sequence.
  bool InPaste() const { return in_paste_; }
  // What the pending bytes mean when no more are coming.
  std::vector<InputEvent> Expire();

 private:
  std::string buffer_;
  bool in_paste_ = false;
  std::string paste_;
};

}  // namespace tavro::term
