// Comparing, casing and trimming the texts that users type. Codes and names match
// letter by letter under simple case folding (no letter folds into two), and
// upper- and lower-casing map each letter alone, so "ß" stays "ß" and the
// length of a text in letters never changes. A byte that is not valid UTF-8
// reads as U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace tavro {

// The simple case fold of one code point. The Turkish dotted capital I and
// dotless small i have no simple fold and stay as they are, so that "I"
// matches "i" but neither matches "ı" or "İ".
char32_t SimpleFold(char32_t c);

// True when `a` and `b` are equal after folding each letter.
bool EqualFold(std::string_view a, std::string_view b);

// Each letter mapped to its simple lower or upper case.
std::string ToLower(std::string_view s);
std::string ToUpper(std::string_view s);

// True when `text` contains `part` once both are lower-cased.
bool ContainsLower(std::string_view text, std::string_view part);

// `s` without the Unicode white space at both ends.
std::string_view TrimSpace(std::string_view s);

}  // namespace tavro
