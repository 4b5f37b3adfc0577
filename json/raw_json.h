// Members of a JSON object as the bytes they were sent as. Values that only
// pass through (MCP tool descriptors, arguments and results) are sliced from
// the text rather than decoded and written again, and a large text (an
// OpenAPI document) is cut into pieces that are parsed one at a time.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/function_ref.h"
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

// The values of the members of `object` named `names`, found in one pass
// that keeps nothing per member: a message of a million tiny members costs
// what one of a few long ones does, where ObjectMembers would hold a table
// several times its size. Each value is that of the first member of its
// name, or empty when there is none; checked as ObjectMembers is. Names are
// compared with the keys as decoded.
Status PickMembersInto(std::string_view object, std::span<const std::string_view> names,
                       std::span<std::string_view> values);
// The same as an array, in the order of `names`:
//   auto picked = PickMembers(text, {"id", "method"});
template <std::size_t N>
Result<std::array<std::string_view, N>> PickMembers(std::string_view object,
                                                    const std::string_view (&names)[N]) {
  std::array<std::string_view, N> values{};
  if (auto st = PickMembersInto(object, names, values); !st) return Fail(st.error());
  return values;
}

// The elements of `array`, in order, as texts; checked as ObjectMembers is.
Result<std::vector<std::string_view>> ArrayElements(std::string_view array);
// Each element of `array` handed to `each` in turn, in one pass that keeps
// nothing per element; checked as ArrayElements is, as far as the elements
// go. The first failure of `each` ends the pass and is returned.
Status ForEachElement(std::string_view array,
                      FunctionRef<Status(std::string_view element)> each);

// A raw scalar value parsed: a string, number or literal. Nothing for an
// array or object, which is never parsed here (its parsed form may take ten
// times its text, where a scalar's takes about its own), or for a text that
// does not parse.
std::optional<Document> ParseScalar(std::string_view value);
// The text of a raw JSON string value (as PickMembers gives it, with no
// blanks around it), decoded as the parser reads it but without it
// (AppendUnescaped): a string of megabytes costs what it decodes to.
// Nothing for any other value.
std::optional<std::string> StringValue(std::string_view value);

// `text` without JSON white space at both ends.
std::string_view TrimJSON(std::string_view text);

// `text` without the white space between its tokens: a value from an HTTP
// answer may span lines, and a line of the MCP stdio transport must not.
std::string CompactJSON(std::string_view text);
// The same within `text`'s own memory, for a value of megabytes.
void CompactJSONInPlace(std::string& text);

// `s` as a JSON string, with only the escapes that JSON requires
// (AppendQuotedMinimally): a text from a peer, passed on, costs its size.
std::string Quote(std::string_view s);

}  // namespace tavro::json
