// The message catalogue: every text that the two programs show in words, in
// English and Turkish, named by dotted keys grouped by command or screen.
// The table is constant data, so a program that shows no text pays nothing
// for it at start-up.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace tavro::i18n {

struct Message {
  std::string_view key;
  std::string_view en;
  std::string_view tr;  // empty: no Turkish text, English serves
};

// Every message, grouped by command or screen.
std::vector<Message> Catalogue();

// The message with this key, if there is one.
std::optional<Message> FindMessage(std::string_view key);

}  // namespace tavro::i18n
