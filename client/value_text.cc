#include "client/value_text.h"

#include <charconv>

namespace tavro::client {

namespace {

// Shortest text that reads back as `d`; the general form switches to an
// exponent exactly where the service's tools do.
void AppendNumber(std::string& out, double d) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general);
  out.append(buf, r.ptr);
}

}  // namespace

void AppendValueText(std::string& out, const json::Value& v) {
  switch (v.kind()) {
    case json::Value::Kind::kNull:
      out += "<nil>";
      return;
    case json::Value::Kind::kBool:
      out += v.as_bool() ? "true" : "false";
      return;
    case json::Value::Kind::kNumber:
      // Every number is a double on the service's side, even one that this
      // side keeps as an exact integer.
      AppendNumber(out, v.as_double());
      return;
    case json::Value::Kind::kString:
      out += v.as_string();
      return;
    case json::Value::Kind::kArray: {
      out += '[';
      bool first = true;
      for (const json::Value& e : v.as_array()) {
        if (!first) out += ' ';
        first = false;
        AppendValueText(out, e);
      }
      out += ']';
      return;
    }
    case json::Value::Kind::kObject: {
      out += "map[";
      bool first = true;
      for (const auto& [key, e] : v.as_object()) {
        if (!first) out += ' ';
        first = false;
        out += key;
        out += ':';
        AppendValueText(out, e);
      }
      out += ']';
      return;
    }
  }
}

std::string ValueText(const json::Value& v) {
  std::string out;
  AppendValueText(out, v);
  return out;
}

}  // namespace tavro::client
