// Telling whether a text is JSON without parsing it into a document. A value
// that only passes through (an MCP tool's arguments or result) may be
// megabytes of small tokens, whose parsed form takes ten times as much: the
// check keeps only the nesting it is in. IsJSON is as lenient as Parse,
// which repairs what the service's runtime accepts: bytes that are not
// UTF-8, integers past 64 bits and lone surrogate escapes pass; a text that
// goes on to a strict peer is checked with CheckJSONText, which refuses
// bytes that are not UTF-8 as well. Neither reads a number's value, so a
// number past what a double holds (1e400), which Parse refuses, passes as
// the grammar has it: the value only passes through, and whoever reads it
// judges it.
#pragma once

#include <string_view>

namespace tavro::json {

// JSON's white space: blank, tab, line feed and carriage return.
constexpr bool IsJSONBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether `text` is one JSON value, with white space around it at most, that
// Parse reads, but for the numbers above: nested no deeper than kMaxDepth.
bool IsJSON(std::string_view text);

// What keeps a text from being one JSON value that may pass between
// systems, which is IsJSON's value in UTF-8 (RFC 8259): a peer that reads
// JSON strictly cannot read a line with one bad byte.
enum class JSONFault {
  kNone,
  kNotJSON,        // IsJSON refuses it, for none of the reasons below
  kByteOrderMark,  // it starts with one, which JSON text never does
  kTooDeep,        // nested as deep as kMaxDepth or deeper
  kNotUTF8,        // a string holds bytes that are not UTF-8
};
// The first of the above that `text` shows, in one pass; UTF-8 costs
// nothing in ASCII text.
JSONFault CheckJSONText(std::string_view text);

}  // namespace tavro::json
