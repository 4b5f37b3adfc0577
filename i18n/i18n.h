// Texts for the user in the current language, English or Turkish.
//
// The language comes from the environment unless start-up calls Use with the
// configuration's `lang`; it is settled before any background task starts,
// and T may then be called from any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "i18n/format.h"
#include "i18n/messages.h"

namespace tavro::i18n {

// Reads one environment variable; nullptr when it is not set.
using GetEnv = std::function<const char*(const char*)>;

// "tr" when the first non-empty of `preference`, LC_ALL, LC_MESSAGES and
// LANG begins with "tr" in any case, else "en". Only that first one counts,
// so a `lang` of "de" or LC_ALL=C keeps English whatever LANG says.
std::string_view DetectLang(std::string_view preference, const GetEnv& env);
std::string_view DetectLang(std::string_view preference);  // the process's environment

// Makes DetectLang(preference) the current language.
void Use(std::string_view preference);

// The current language, "en" or "tr". Until Use is called it is chosen from
// the environment alone, on first need.
std::string_view Lang();

// The text of `key` in the current language, else in English, else the key
// itself, so that a key built at run time without an entry still shows
// something. In that last case the result is `key`, valid only as long as it.
std::string_view Text(std::string_view key);

// The word for a value of an enumeration that the programs show through the
// catalogue: the text of "<group>.<value>" ("priority", "project.status"),
// or `value` itself when the catalogue has no such entry, so that a value
// the service added later shows as it came and never as a catalogue key.
std::string EnumText(std::string_view group, std::string_view value);

// Text(key), as it is without arguments (percent signs included) and filled
// by Format with them.
std::string T(std::string_view key);

template <class First, class... Rest>
std::string T(std::string_view key, const First& first, const Rest&... rest) {
  const Arg args[] = {Arg(first), Arg(rest)...};
  return Format(Text(key), args);
}

// The choice T makes for one message: its text in `lang` when there is one,
// else its English text, else `key`. `message` may be nullptr.
std::string_view Choose(const Message* message, std::string_view lang, std::string_view key);

}  // namespace tavro::i18n
