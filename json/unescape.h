// The text of a JSON string decoded in one pass, without a parser: a string
// of megabytes (a remote's error message, its instructions, a long id) then
// costs what it decodes to, where the parser would copy it, decode it into
// buffers of its own, and leave the copy and the buffers with the thread for
// its next parse. It reads a string's escapes as Parse does and refuses
// what Parse refuses; bytes that are not UTF-8, which Parse replaces first,
// are left to the caller, and so is what a lone surrogate escape becomes:
// the ids of calls keep it where Parse replaces it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavro::json {

// The code unit of the "\uXXXX" escape at `at` in `s`, or -1 when there is
// none there (four hex digits, of either case, must follow).
long EscapedUnit(std::string_view s, std::size_t at);
constexpr bool IsHighSurrogate(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// What a surrogate escape that is not half of a pair becomes.
enum class LoneSurrogate {
  kReplaced,  // U+FFFD, as Parse reads it
  kKept,      // its own three bytes, so that strings that differ stay apart
};

// Appends the text between a JSON string's quotes to `out`, its escapes
// read: a high surrogate escape followed by a low one is one character, a
// surrogate escape alone is what `lone` says. Every other byte is copied as
// it is, one that is not UTF-8 too (Parse replaces those before it reads
// the escapes). False, with part of the text appended, for what Parse
// refuses in a string: an unknown escape, "\u" without four hex digits, a
// backslash at the end, a quote or a control character as it is.
bool AppendUnescaped(std::string& out, std::string_view inner, LoneSurrogate lone);

}  // namespace tavro::json
