// Leaf values and records on the way in.
#include <simdjson.h>

#include "base/base64.h"
#include "json/json_reader.h"
#include "json/json_writer.h"

namespace tavro::json {

namespace dom = simdjson::dom;

namespace {

std::string_view JsonTypeName(Node n) {
  switch (n.kind()) {
    case Node::Kind::kNull: return "null";
    case Node::Kind::kBool: return "bool";
    case Node::Kind::kInt64:
    case Node::Kind::kUint64:
    case Node::Kind::kDouble: return "number";
    case Node::Kind::kString: return "string";
    case Node::Kind::kArray: return "array";
    case Node::Kind::kObject: break;
  }
  return "object";
}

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
  if (n.kind() != Node::Kind::kInt64 || n.GetInt64() < lo || n.GetInt64() > hi) {
    d.TypeMismatch(NumberLiteral(n), target);
    return false;
  }
  out = n.GetInt64();
  return true;
}

// Untyped values go straight over the parsed tree: one frame per level keeps
// the deepest documents the parser admits within the stack.
Value ToValue(const dom::element& e) {
  switch (e.type()) {
    case dom::element_type::NULL_VALUE: return Value();
    case dom::element_type::BOOL: return Value(e.get_bool().value_unsafe());
    case dom::element_type::INT64: return Value(e.get_int64().value_unsafe());
    case dom::element_type::UINT64: return Value(e.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE: return Value(e.get_double().value_unsafe());
    case dom::element_type::STRING: return Value(e.get_string().value_unsafe());
    case dom::element_type::ARRAY: {
      dom::array a = e.get_array().value_unsafe();
      Value::Array items;
      items.reserve(a.size());
      for (dom::element item : a) items.push_back(ToValue(item));
      return Value(std::move(items));
    }
    case dom::element_type::OBJECT: break;
  }
  Value::Object members;
  dom::object object = e.get_object().value_unsafe();
  for (dom::key_value_pair m : object)
    members.insert_or_assign(std::string(m.key), ToValue(m.value));
  return Value(std::move(members));
}

}  // namespace

void Decoder::Fail(Error e) {
  if (!error_) error_ = std::move(e);
}

std::string Decoder::Where() const {
  if (fields_.empty()) return "value";
  std::string where = "field ";
  where += record_;
  for (std::string_view f : fields_) {
    where += '.';
    where += f;
  }
  return where;
}

void Decoder::TypeMismatch(std::string_view got, std::string_view target) {
  std::string text = "json: cannot unmarshal ";
  text += got;
  text += " into ";
  text += Where();
  text += " of type ";
  text += target;
  Fail(Error(std::move(text)));
}

void Decoder::TypeMismatch(Node got, std::string_view target) { TypeMismatch(JsonTypeName(got), target); }

Decoder::RecordMark Decoder::EnterRecord(std::string_view name) {
  RecordMark mark{record_, fields_.size()};
  record_ = name;
  return mark;
}

void Decoder::LeaveRecord(const RecordMark& mark) {
  record_ = mark.previous;
  fields_.resize(mark.depth);
}

Status Decoder::Finish() && {
  if (error_) return tavro::Fail(std::move(*error_));
  return {};
}

void ReadValue(Decoder& d, Node n, std::string& out) {
  if (n.kind() == Node::Kind::kString)
    out.assign(n.GetString());
  else if (!n.is_null())
    d.TypeMismatch(n, "string");
}

void ReadValue(Decoder& d, Node n, std::int64_t& out) {
  if (!n.is_null()) ReadInteger(d, n, INT64_MIN, INT64_MAX, "integer", out);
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
    out.text.assign(n.GetString());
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

void ReadValue(Decoder&, Node n, Value& out) {
  dom::element e;
  n.CopyTo(e);
  out = ToValue(e);
}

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
