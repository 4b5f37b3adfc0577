// Limits on the texts that go to the service count characters (Unicode code
// points), not bytes, so that a text in any script gets the same room.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavro::agent {

// `text` cut to its first `limit` characters; a shorter text stays whole. A
// byte that is not UTF-8 counts as one character.
std::string_view Shorten(std::string_view text, std::size_t limit);

}  // namespace tavro::agent
