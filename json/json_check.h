// Telling whether a text is JSON without parsing it into a document. A value
// that only passes through (an MCP tool's arguments or result) may be
// megabytes of small tokens, whose parsed form takes ten times as much: the
// check keeps only the nesting it is in. It is as lenient as Parse, which
// repairs what the service's runtime accepts: bytes that are not UTF-8,
// integers past 64 bits and lone surrogate escapes pass. It reads no
// number's value, so a number past what a double holds (1e400), which Parse
// refuses, passes as the grammar has it: the value only passes through, and
// whoever reads it judges it.
#pragma once

#include <string_view>

namespace tavro::json {

// JSON's white space: blank, tab, line feed and carriage return.
constexpr bool IsJSONBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether `text` is one JSON value, with white space around it at most, that
// Parse reads, but for the numbers above: nested no deeper than kMaxDepth.
bool IsJSON(std::string_view text);

}  // namespace tavro::json
