// Compact JSON output written the way the service's own encoder writes it:
// the same string escaping (HTML-safe), the same number forms, map keys in
// bytewise order. Failures are recorded in the writer, first one wins, so a
// record's encoder can run to the end and report once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/civil_time.h"
#include "base/error.h"
#include "json/json_types.h"

namespace tavro::json {

class Writer {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // An object member's key; the value written next belongs to it.
  void Key(std::string_view key);

  void String(std::string_view s);
  void Int(std::int64_t i);
  void Uint(std::uint64_t u);
  // Fails the writer for NaN and infinities.
  void Double(double d);
  void Bool(bool b);
  void Null();
  // Text that is already JSON, copied as it is.
  void Raw(std::string_view json);

  void Fail(Error e);
  bool failed() const { return error_.has_value(); }

  const std::string& text() const { return out_; }
  // The JSON text, or the first failure.
  Result<std::string> Finish() &&;

 private:
  void Separate();

  std::string out_;
  std::optional<Error> error_;
  bool need_comma_ = false;
};

// Appends `s` as a JSON string: quotes, escapes, and U+FFFD for bad UTF-8.
void AppendQuoted(std::string& out, std::string_view s);
// The same with only the escapes that JSON requires: "<", ">", "&", U+2028
// and U+2029 stay as they are, where AppendQuoted writes six bytes for each.
// For outside text passed on to a peer, which then costs about its size
// whatever characters it holds.
void AppendQuotedMinimally(std::string& out, std::string_view s);
// Shortest text that reads back as `d`, in the service's notation: plain
// decimals from 1e-6 up to 1e21, exponent form outside ("1e+21", "1e-7").
// `d` must be finite.
std::string FormatDouble(double d);

// `json` laid out one value per line, nested ones indented by `indent` per
// level, "key": value with one blank; empty objects and arrays stay "{}" and
// "[]". Blanks between tokens of the input are dropped.
std::string Indent(std::string_view json, std::string_view indent);

// Leaf values of records. The e-mail check, the date-time range and the
// finiteness of numbers in Values fail the writer.
void WriteValue(Writer& w, const std::string& s);
void WriteValue(Writer& w, const std::int64_t& i);
void WriteValue(Writer& w, const std::int32_t& i);
void WriteValue(Writer& w, const double& d);
void WriteValue(Writer& w, const bool& b);
void WriteValue(Writer& w, const Date& d);
void WriteValue(Writer& w, const DateTime& t);
void WriteValue(Writer& w, const Email& e);
void WriteValue(Writer& w, const Bytes& b);
void WriteValue(Writer& w, const Value& v);

// Whether a field marked "omit when empty" is left out.
inline bool IsEmptyValue(const std::string& s) { return s.empty(); }
inline bool IsEmptyValue(const std::int64_t& i) { return i == 0; }
inline bool IsEmptyValue(const std::int32_t& i) { return i == 0; }
inline bool IsEmptyValue(const double& d) { return d == 0; }
inline bool IsEmptyValue(const bool& b) { return !b; }
inline bool IsEmptyValue(const Date&) { return false; }
inline bool IsEmptyValue(const DateTime&) { return false; }
inline bool IsEmptyValue(const Email& e) { return e.text.empty(); }
inline bool IsEmptyValue(const Bytes& b) { return b.empty(); }
inline bool IsEmptyValue(const Value& v) { return v.is_null(); }

// The error that writing an e-mail field which does not read as one address
// ends with; test with Error::Is.
const Error& InvalidEmail();  // "email: failed to pass regex validation"

}  // namespace tavro::json
