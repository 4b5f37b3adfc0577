// Reading JSON leniently, the way the service's clients do: the text is
// parsed whole first (bad UTF-8 becomes U+FFFD rather than an error), then
// bound to C++ values. A JSON type that does not fit its target, an integer
// with a fraction, or a date that does not parse fails the whole decoding;
// null leaves plain values as they were.
//
// The parse is json/document.h, a parsed value json/node.h, the walk over
// an array or object json/tape_cursor.h and the state of a binding
// json/decoder.h; this header gathers them with the readers of leaf values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/civil_time.h"
#include "json/decoder.h"
#include "json/document.h"
#include "json/json_types.h"
#include "json/node.h"
#include "json/tape_cursor.h"

namespace tavro::json {

// Leaf values of records. Null leaves the target unchanged, except for
// Bytes and Value, which it resets.
void ReadValue(Decoder& d, Node n, std::string& out);
// A number without fraction or exponent that fits.
void ReadValue(Decoder& d, Node n, std::int64_t& out);
void ReadValue(Decoder& d, Node n, std::int32_t& out);
void ReadValue(Decoder& d, Node n, double& out);
void ReadValue(Decoder& d, Node n, bool& out);
// Exactly "YYYY-MM-DD", a date that exists.
void ReadValue(Decoder& d, Node n, Date& out);
// RFC 3339.
void ReadValue(Decoder& d, Node n, DateTime& out);
// Any text; the address is checked only when written.
void ReadValue(Decoder& d, Node n, Email& out);
// Base64 text, or an array of byte values.
void ReadValue(Decoder& d, Node n, Bytes& out);
void ReadValue(Decoder& d, Node n, Value& out);

// For the generic decoders: true when `n` is an array (an object), else a
// mismatch is reported. Null is the caller's to handle first.
bool ExpectArray(Decoder& d, Node n, std::string_view target);
bool ExpectObject(Decoder& d, Node n, std::string_view target);

}  // namespace tavro::json
