// Leaf values of records on the way out.
#include "base/base64.h"
#include "json/email.h"
#include "json/json_writer.h"

namespace tavro::json {

// Built once on first call; every failed address after that gets a reference to the same Error.
const Error& InvalidEmail() {
  static const Error e("email: failed to pass regex validation");
  return e;
}

void WriteValue(Writer& w, const std::string& s) { w.String(s); }
void WriteValue(Writer& w, const std::int64_t& i) { w.Int(i); }
void WriteValue(Writer& w, const std::int32_t& i) { w.Int(i); }
void WriteValue(Writer& w, const double& d) { w.Double(d); }
void WriteValue(Writer& w, const bool& b) { w.Bool(b); }
void WriteValue(Writer& w, const Date& d) { w.String(FormatDate(d)); }

// On failure the writer records the error and still writes null, so the text around it stays well
// formed while the failure is reported.
void WriteValue(Writer& w, const DateTime& t) {
  auto text = FormatDateTime(t);
  if (!text) {
    w.Fail(Wrap("json: cannot write date-time", text.error()));
    w.Null();
    return;
  }
  w.String(*text);
}

// Only the address that ParseAddress returns is written, not e.text; a text that does not parse
// fails the writer and leaves null in its place.
void WriteValue(Writer& w, const Email& e) {
  auto address = email::ParseAddress(e.text);
  if (!address) {
    w.Fail(InvalidEmail());
    w.Null();
    return;
  }
  w.String(*address);
}

// An unfilled Bytes is written as null, while a filled but empty one is written as an empty base64
// text.
void WriteValue(Writer& w, const Bytes& b) {
  if (!b.filled()) {
    w.Null();
    return;
  }
  w.String(EncodeBase64(b.data()));
}

void WriteValue(Writer& w, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::kNull:
      w.Null();
      break;
    case Value::Kind::kBool:
      w.Bool(v.as_bool());
      break;
    // A uint64 is held only above INT64_MAX, so int64 is tried first; integers keep their exact
    // digits rather than going through double.
    case Value::Kind::kNumber:
      if (v.is_int64())
        w.Int(v.as_int64());
      else if (v.is_uint64())
        w.Uint(v.as_uint64());
      else
        w.Double(v.as_double());
      break;
    case Value::Kind::kString:
      w.String(v.as_string());
      break;
    case Value::Kind::kArray:
      w.BeginArray();
      for (const Value& item : v.as_array()) WriteValue(w, item);
      w.EndArray();
      break;
    // Members come out in the Object map's bytewise key order, not the order they were added.
    case Value::Kind::kObject:
      w.BeginObject();
      for (const auto& [key, item] : v.as_object()) {
        w.Key(key);
        WriteValue(w, item);
      }
      w.EndObject();
      break;
  }
}

}  // namespace tavro::json
