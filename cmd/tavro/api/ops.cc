/*
 * Builds and shows the catalogue of the service's operations. LoadOps fetches the OpenAPI document
 * through the client and passes its text to ParseOps. FindOp then picks one operation by name, and
 * ListOps or DescribeOp prints operations either as JSON or as aligned columns. A body schema is
 * kept as text and decoded only when it is shown. ToValue and ValueText convert parsed nodes into
 * values and display text.
 */
#include "cmd/tavro/api/ops.h"

#include <algorithm>
#include <utility>

#include "base/safe_text.h"
#include "cmd/tavro/api/document.h"
#include "cmd/tavro/columns.h"
#include "cmd/tavro/output.h"
#include "i18n/i18n.h"
#include "json/json_record.h"
#include "json/json_writer.h"

namespace tavro::cmd {

namespace {

using Object = json::Value::Object;
using json::Node;

// Drops a leading "/v1" for display only, so "/v1/ws/{ws}" is listed as "/ws/{ws}"; the stored
// path keeps it.
std::string ShortPath(std::string_view path) {
  if (path.starts_with("/v1")) path.remove_prefix(3);
  return std::string(path);
}

// A body schema's text as a value, decoded only when it is shown.
json::Value BodyValue(std::string_view schema) {
  // A schema text that fails to parse is shown as an empty object, not as an error.
  auto doc = json::Parse(schema);
  return doc ? ToValue(doc->root()) : json::Value(Object{});
}

void WriteOp(json::Writer& w, const ApiOp& op) {
  w.BeginObject();
  w.Key("ID");
  w.String(op.ID);
  w.Key("Method");
  w.String(op.Method);
  w.Key("Path");
  w.String(op.Path);
  w.Key("Summary");
  w.String(op.Summary);
  w.Key("Description");
  w.String(op.Description);
  w.Key("Params");
  // An empty parameter list is written as null rather than [], and so is an empty Required list
  // below.
  if (op.Params.empty()) {
    w.Null();
  } else {
    w.BeginArray();
    for (const auto& p : op.Params) {
      w.BeginObject();
      w.Key("Name");
      w.String(p.Name);
      w.Key("In");
      w.String(p.In);
      w.Key("Required");
      w.Bool(p.Required);
      w.Key("Type");
      w.String(p.Type);
      w.EndObject();
    }
    w.EndArray();
  }
  w.Key("Body");
  if (op.Body) json::WriteValue(w, BodyValue(*op.Body));
  else w.Null();
  w.Key("Required");
  if (op.Required.empty()) {
    w.Null();
  } else {
    w.BeginArray();
    for (const auto& r : op.Required) w.String(r);
    w.EndArray();
  }
  w.EndObject();
}

Status WriteFinished(io::Writer& out, json::Writer w) {
  auto text = std::move(w).Finish();
  if (!text) return Fail(text.error());
  return WriteData(out, *text);
}

}  // namespace

// Members are inserted in document order, so a repeated key keeps its last value. Every kind other
// than null, bool, string, array and object is read as a double.
json::Value ToValue(Node n) {
  switch (n.kind()) {
    case Node::Kind::kNull: return {};
    case Node::Kind::kBool: return n.GetBool();
    case Node::Kind::kString: return n.GetString();
    case Node::Kind::kArray: {
      json::Value::Array a;
      n.ForEachElement([&](Node e) {
        a.push_back(ToValue(e));
        return true;
      });
      return a;
    }
    case Node::Kind::kObject: {
      Object o;
      n.ForEachMember([&](std::string_view k, Node v) {
        o.insert_or_assign(std::string(k), ToValue(v));
        return true;
      });
      return o;
    }
    default: return n.GetDouble();
  }
}

std::string ValueText(const json::Value& v) {
  if (v.is_string()) return v.as_string();
  // Null shows as "<nil>" and numbers go through FormatDouble. Arrays and objects become compact
  // JSON, or empty text if encoding fails.
  if (v.is_null()) return "<nil>";
  if (v.is_bool()) return v.as_bool() ? "true" : "false";
  if (v.is_number()) return json::FormatDouble(v.as_double());
  auto text = json::Encode(v);
  return text ? *text : std::string();
}

Result<std::vector<ApiOp>> LoadOps(const Context& ctx, const client::Client& raw) {
  std::vector<ApiOp> ops;
  // The callback sees the document's body text; `ops` is replaced only when ParseOps succeeds, and
  // a failure from either step is returned.
  auto st = raw.OpenAPI(ctx, [&ops](std::string_view body) -> Status {
    auto parsed = ParseOps(body);
    if (!parsed) return Fail(parsed.error());
    ops = std::move(*parsed);
    return {};
  });
  if (!st) return Fail(st.error());
  return ops;
}

Result<ApiOp> FindOp(const std::vector<ApiOp>& ops, std::string_view name) {
  // An exact ID returns at once; otherwise the name must be the last dotted part of exactly one
  // ID. For example, "list" matching both "a.list" and "b.list" gives the ambiguity error naming
  // both.
  const std::string suffix = "." + std::string(name);
  std::vector<const ApiOp*> ends;
  for (const auto& op : ops) {
    if (op.ID == name) return op;
    if (op.ID.ends_with(suffix)) ends.push_back(&op);
  }
  if (ends.size() == 1) return *ends.front();
  if (ends.empty()) return Fail(i18n::T("api.unknown", name));
  std::string ids;
  for (const ApiOp* op : ends) {
    if (!ids.empty()) ids += ", ";
    ids += SafeLine(op->ID);
  }
  return Fail(i18n::T("api.ambiguous", SafeLine(name), ids));
}

Status ListOps(io::Writer& out, bool as_json, const std::vector<ApiOp>& ops) {
  if (as_json) {
    json::Writer w;
    // An empty catalogue is written as null, not as an empty array.
    if (ops.empty()) {
      w.Null();
    } else {
      w.BeginArray();
      for (const auto& op : ops) WriteOp(w, op);
      w.EndArray();
    }
    return WriteFinished(out, std::move(w));
  }
  Columns columns(out);
  for (const auto& op : ops) columns.Row({op.ID, op.Method + ' ' + ShortPath(op.Path), op.Summary});
  return columns.Flush();
}

Status DescribeOp(io::Writer& out, bool as_json, const ApiOp& op) {
  if (as_json) {
    json::Writer w;
    WriteOp(w, op);
    return WriteFinished(out, std::move(w));
  }
  // SafeLine keeps text taken from the document on one line each; the description may span lines,
  // so SafeText is used for it.
  out << SafeLine(op.ID + "  " + op.Method + ' ' + ShortPath(op.Path)) << '\n'
      << SafeLine(op.Summary) << '\n';
  if (!op.Description.empty()) out << SafeText(op.Description) << '\n';
  Columns columns(out);
  for (const auto& p : op.Params) columns.Row({"  " + p.Name, p.In, p.Type, Mark(p.Required)});
  if (op.Body) {
    const json::Value body = BodyValue(*op.Body);
    const Object& schema = body.as_object();
    auto props = schema.find("properties");
    // Body fields are listed only when the schema has an object "properties"; each is marked
    // required if op.Required names it.
    if (props != schema.end() && props->second.is_object()) {
      for (const auto& [name, schema] : props->second.as_object()) {
        const bool required =
            std::find(op.Required.begin(), op.Required.end(), name) != op.Required.end();
        columns.Row({"  " + name, "body",
                     SchemaType(schema.is_object() ? &schema.as_object() : nullptr), Mark(required)});
      }
    }
  }
  return columns.Flush();
}

std::string SchemaType(const Object* schema) {
  if (!schema) return "any";
  if (auto type = schema->find("type"); type != schema->end()) {
    if (type->second.is_array()) {
      std::string joined;
      for (const auto& t : type->second.as_array()) {
        // A "|" goes before every element but the first, so ["string","null"] gives "string|null".
        if (!joined.empty() || &t != &type->second.as_array().front()) joined += '|';
        joined += ValueText(t);
      }
      return joined;
    }
    if (type->second.is_string()) return type->second.as_string();
  }
  // A reference names the component schema with kSchemaPrefix removed; a schema with neither a
  // type nor a reference is "any".
  if (auto ref = schema->find("$ref"); ref != schema->end() && ref->second.is_string()) {
    std::string_view name = ref->second.as_string();
    if (name.starts_with(kSchemaPrefix)) name.remove_prefix(kSchemaPrefix.size());
    return std::string(name);
  }
  return "any";
}

// A parameter that is not required gets an empty mark.
std::string Mark(bool required) { return required ? i18n::T("api.required") : std::string(); }

}  // namespace tavro::cmd
