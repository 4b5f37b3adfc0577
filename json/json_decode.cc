// Leaf values and records on the way in.
#include <vector>

#include "base/base64.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "json/short_bytes.h"

namespace tavro::json {

namespace {

// "number 1.5", as a mismatch names a number that is not a fitting integer.
std::string NumberLiteral(Node n) {
  switch (n.kind()) {
    case Node::Kind::kInt64: return "number " + std::to_string(n.GetInt64());
    case Node::Kind::kUint64: return "number " + std::to_string(n.GetUint64());
    default: break;
  }
  std::string s = FormatDouble(n.GetDouble());
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return "number " + s;
}

// Most texts of an answer land in fresh, empty strings: copied in without
// the general assignment's checks for overlap and reuse, a good part of
// binding a text.
void AssignText(std::string& out, std::string_view text) {
  // The size handed to the operation is not used: libstdc++ 12 passes the
  // grown capacity there when the string had to grow.
  out.resize_and_overwrite(text.size(), [text](char* p, std::size_t) {
    CopyBytes(p, text.data(), text.size());
    return text.size();
  });
}

bool IsNumber(Node n) {
  auto k = n.kind();
  return k == Node::Kind::kInt64 || k == Node::Kind::kUint64 || k == Node::Kind::kDouble;
}

// An integer in [lo, hi] into `out`; false after reporting a mismatch.
bool ReadInteger(Decoder& d, Node n, std::int64_t lo, std::int64_t hi, std::string_view target,
                 std::int64_t& out) {
  if (!IsNumber(n)) {
    d.TypeMismatch(n, target);
    return false;
  }
  const std::int64_t value = n.GetInt64();
  if (n.kind() != Node::Kind::kInt64 || value < lo || value > hi) {
    d.TypeMismatch(NumberLiteral(n), target);
    return false;
  }
  out = value;
  return true;
}

// Untyped values go straight over the parsed tree: one frame per level keeps
// the deepest documents the parser admits within the stack.
Value ToValue(Node n) {
  switch (n.kind()) {
    case Node::Kind::kNull: return Value();
    case Node::Kind::kBool: return Value(n.GetBool());
    case Node::Kind::kInt64: return Value(n.GetInt64());
    case Node::Kind::kUint64: return Value(n.GetUint64());
    case Node::Kind::kDouble: return Value(n.GetDouble());
    case Node::Kind::kString: return Value(n.GetString());
    case Node::Kind::kArray: {
      Value::Array items;
      items.reserve(n.size());
      ElementCursor elements(n);
      for (Node item; elements.Next(item);) items.push_back(ToValue(item));
      return Value(std::move(items));
    }
    case Node::Kind::kObject: break;
  }
  Value::Object members;
  MemberCursor cursor(n);
  for (Member m; cursor.Next(m);) members.insert_or_assign(std::string(m.key), ToValue(m.value));
  return Value(std::move(members));
}

}  // namespace

void ReadValue(Decoder& d, Node n, std::string& out) {
  if (n.kind() == Node::Kind::kString)
    AssignText(out, n.GetString());
  else if (!n.is_null())
    d.TypeMismatch(n, "string");
}

void ReadValue(Decoder& d, Node n, std::int64_t& out) {
  // Nearly every integer of an answer is a plain one: taken before the
  // checks that tell the others apart.
  if (n.kind() == Node::Kind::kInt64)
    out = n.GetInt64();
  else if (!n.is_null())
    ReadInteger(d, n, INT64_MIN, INT64_MAX, "integer", out);
}

void ReadValue(Decoder& d, Node n, std::int32_t& out) {
  std::int64_t v;
  if (!n.is_null() && ReadInteger(d, n, INT32_MIN, INT32_MAX, "int32", v)) out = static_cast<std::int32_t>(v);
}

void ReadValue(Decoder& d, Node n, double& out) {
  if (IsNumber(n))
    out = n.GetDouble();
  else if (!n.is_null())
    d.TypeMismatch(n, "number");
}

void ReadValue(Decoder& d, Node n, bool& out) {
  if (n.kind() == Node::Kind::kBool)
    out = n.GetBool();
  else if (!n.is_null())
    d.TypeMismatch(n, "boolean");
}

void ReadValue(Decoder& d, Node n, Date& out) {
  if (n.is_null()) return;
  if (n.kind() != Node::Kind::kString) return d.TypeMismatch(n, "date");
  auto date = ParseDate(n.GetString());
  if (!date) return d.Fail(Wrap("json: " + d.Where(), date.error()));
  out = *date;
}

void ReadValue(Decoder& d, Node n, DateTime& out) {
  if (n.is_null()) return;
  if (n.kind() != Node::Kind::kString) return d.TypeMismatch(n, "date-time");
  auto time = ParseDateTime(n.GetString());
  if (!time) return d.Fail(Wrap("json: " + d.Where(), time.error()));
  out = *time;
}

void ReadValue(Decoder& d, Node n, Email& out) {
  if (n.kind() == Node::Kind::kString)
    AssignText(out.text, n.GetString());
  else if (!n.is_null())
    d.TypeMismatch(n, "string");
}

void ReadValue(Decoder& d, Node n, Bytes& out) {
  switch (n.kind()) {
    case Node::Kind::kNull:
      out.reset();
      return;
    case Node::Kind::kString: {
      auto data = DecodeBase64(n.GetString());
      if (!data) return d.Fail(Wrap("json: " + d.Where(), data.error()));
      out.fill() = std::move(*data);
      return;
    }
    case Node::Kind::kArray: {
      std::string data;
      n.ForEachElement([&](Node e) {
        std::int64_t byte = 0;
        if (!e.is_null() && !ReadInteger(d, e, 0, 255, "byte", byte)) return false;
        data += static_cast<char>(byte);
        return true;
      });
      if (!d.failed()) out.fill() = std::move(data);
      return;
    }
    default:
      d.TypeMismatch(n, "bytes");
  }
}

void ReadValue(Decoder&, Node n, Value& out) { out = ToValue(n); }

bool ExpectArray(Decoder& d, Node n, std::string_view target) {
  if (n.kind() == Node::Kind::kArray) return true;
  d.TypeMismatch(n, target);
  return false;
}

bool ExpectObject(Decoder& d, Node n, std::string_view target) {
  if (n.kind() == Node::Kind::kObject) return true;
  d.TypeMismatch(n, target);
  return false;
}

}  // namespace tavro::json
