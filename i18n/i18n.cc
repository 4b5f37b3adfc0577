/*
 * Keeps the current language in one atomic byte and picks catalogue texts by it. DetectLang
 * reduces a preference and the locale variables to "en" or "tr", Use stores that choice, and
 * otherwise Lang settles it from the environment on first read. Text, T and EnumText look keys up
 * with FindMessage and let Choose apply the fallbacks.
 */
#include "i18n/i18n.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace tavro::i18n {
namespace {

// kUnset is zero, the atomic's starting value.
enum : uint8_t { kUnset, kEnglish, kTurkish };

// Written by Use during start-up, or once by the first reader from the
// environment; every later access only reads.
std::atomic<uint8_t> current_lang{kUnset};

// Case-insensitive: "tr_TR.UTF-8" and "TR" match, "t" does not.
bool StartsWithTr(std::string_view s) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return s.size() >= 2 && lower(s[0]) == 't' && lower(s[1]) == 'r';
}

uint8_t Code(std::string_view lang) { return lang == "tr" ? kTurkish : kEnglish; }

}  // namespace

std::string_view DetectLang(std::string_view preference, const GetEnv& env) {
  std::string_view chosen = preference;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (!chosen.empty()) break;
    // A variable set to "" leaves `chosen` empty, so the next one is tried; an empty `env` counts
    // as none set.
    const char* value = env ? env(name) : nullptr;
    if (value) chosen = value;
  }
  return StartsWithTr(chosen) ? "tr" : "en";
}

std::string_view DetectLang(std::string_view preference) {
  return DetectLang(preference, [](const char* name) { return std::getenv(name); });
}

void Use(std::string_view preference) { current_lang.store(Code(DetectLang(preference))); }

std::string_view Lang() {
  uint8_t lang = current_lang.load(std::memory_order_acquire);
  if (lang == kUnset) {
    // The preference plays no part here, and a later Use still replaces the stored value.
    uint8_t detected = Code(DetectLang(""));
    // A concurrent first reader found the same environment; keep whichever won.
    lang = current_lang.compare_exchange_strong(lang, detected) ? detected : lang;
  }
  return lang == kTurkish ? "tr" : "en";
}

std::string_view Choose(const Message* message, std::string_view lang, std::string_view key) {
  if (!message) return key;
  if (lang == "tr" && !message->tr.empty()) return message->tr;
  if (!message->en.empty()) return message->en;
  return key;
}

std::string_view Text(std::string_view key) {
  const auto message = FindMessage(key);
  return Choose(message ? &*message : nullptr, Lang(), key);
}

std::string T(std::string_view key) { return std::string(Text(key)); }

std::string EnumText(std::string_view group, std::string_view value) {
  std::string key(group);
  key += '.';
  key += value;
  // "priority" and "high" look up "priority.high"; the result is copied because Choose may return
  // the local key.
  const auto message = FindMessage(key);
  if (!message) return std::string(value);
  return std::string(Choose(&*message, Lang(), key));
}

}  // namespace tavro::i18n
