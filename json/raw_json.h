// Members of a JSON object as the bytes they were sent as. Values that only
// pass through (MCP tool descriptors, arguments and results) are sliced from
// the text rather than decoded and written again, and a large text (an
// OpenAPI document) is cut into pieces that are parsed one at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "json/json_reader.h"

namespace tavro::json {

struct RawMember {
  std::string key;         // decoded
  std::string_view value;  // the value's text, without surrounding blanks
};

// The members of `object`, in text order. Only the object's own punctuation
// is checked: a value is found by its brackets and quotes, so a value that
// is not valid JSON is only caught by parsing it. Anything but an object
// fails.
Result<std::vector<RawMember>> ObjectMembers(std::string_view object);

// The elements of `array`, in order, as texts; checked as ObjectMembers is.
Result<std::vector<std::string_view>> ArrayElements(std::string_view array);

// The value of the first member `key`, or an empty view when there is none.
std::string_view MemberValue(const std::vector<RawMember>& members, std::string_view key);

// A raw scalar value parsed: a string, number or literal. Nothing for an
// array or object, which is never parsed here (its parsed form may take ten
// times its text, where a scalar's takes about its own), or for a text that
// does not parse.
std::optional<Document> ParseScalar(std::string_view value);
// The text of a raw JSON string value (as MemberValue gives it, with no
// blanks around it), decoded; nothing for any other value.
std::optional<std::string> StringValue(std::string_view value);

// `text` without JSON white space at both ends.
std::string_view TrimJSON(std::string_view text);

// `text` without the white space between its tokens: a value from an HTTP
// answer may span lines, and a line of the MCP stdio transport must not.
std::string CompactJSON(std::string_view text);
// The same within `text`'s own memory, for a value of megabytes.
void CompactJSONInPlace(std::string& text);

// `s` as a JSON string.
std::string Quote(std::string_view s);

}  // namespace tavro::json
