/*
 * Cuts text to at most `limit` characters by stepping over decoded UTF-8 characters, so a cut
 * falls only between them.
 */
#include "agent/shorten.h"

#include "base/utf8_rune.h"

namespace tavro::agent {

std::string_view Shorten(std::string_view text, std::size_t limit) {
  std::size_t at = 0;
  for (std::size_t count = 0; at < text.size() && count < limit; ++count)
    at += static_cast<std::size_t>(DecodeRune(text.substr(at)).size);
  return text.substr(0, at);
}

}  // namespace tavro::agent
