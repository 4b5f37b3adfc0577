// The service's error-message keys with their English and Turkish texts.
// The keys are the error codes that the service's answers carry; in the
// texts %[1]s stands for the record (table) concerned, %[2]s for a field or
// a second record, %[3]s for a third name, and each language keeps the
// indexes of the English text. Constant data, so a program that never shows
// one pays nothing for them, not even at start-up.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace tavro::pelk::api {

// An error code of the service.
using MessageKey = std::string_view;

struct Message {
  MessageKey key;
  std::string_view en;
  std::string_view tr;
};

// The 34 keys with both texts.
std::span<const Message> Messages();

// The languages that have texts: "tr" and "en".
std::span<const std::string_view> Languages();

// The text of `key` in `lang`, or nothing for a language or a key that has none.
std::optional<std::string_view> MessageText(std::string_view lang, MessageKey key);

}  // namespace tavro::pelk::api
