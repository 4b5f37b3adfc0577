/*
 * Turns the service's OpenAPI document into a sorted list of ApiOp records and prints them as
 * aligned columns or as JSON. LoadOps fetches the document and hands its body to ParseOps.
 * ParseOps reads the component schemas first, then walks every path and method, decoding each
 * operation with a fresh OpReader. It resolves a body's $ref against those components and collects
 * the body's required names. Member names are matched without regard to case, and a later
 * duplicate overrides an earlier one. FindOp picks one operation by full ID or by a unique dotted
 * suffix, and ListOps and DescribeOp render through the shared WriteOp layout.
 */
#include "cmd/tavro/api_ops.h"

#include <algorithm>
#include <utility>

#include "api/json_record.h"
#include "api/json_writer.h"
#include "cmd/tavro/columns.h"
#include "cmd/tavro/output.h"
#include "i18n/i18n.h"

namespace tavro::cmd {

namespace {

using Object = json::Value::Object;
using json::Node;

constexpr std::string_view kSchemaPrefix = "#/components/schemas/";

// Names a node's kind for error text; every kind not listed here falls through to "number".
std::string_view KindName(Node n) {
  switch (n.kind()) {
    case Node::Kind::kNull: return "null";
    case Node::Kind::kBool: return "bool";
    case Node::Kind::kString: return "string";
    case Node::Kind::kArray: return "array";
    case Node::Kind::kObject: return "object";
    default: return "number";
  }
}

// Builds the decoding error for a node of the wrong kind, naming the node's kind and the target
// type text the caller passes.
Error Mismatch(Node n, std::string_view target) {
  return Error("json: cannot unmarshal " + std::string(KindName(n)) + " into Go value of type " +
               std::string(target));
}

// Calls `fn` for each member of `object` whose name matches `key` without
// regard to case, so that a later member wins as it does in the service's
// decoder.
template <class Fn>
void ForMember(Node object, std::string_view key, Fn&& fn) {
  // Returning true keeps the walk going over all members, so every matching key reaches fn in
  // document order.
  object.ForEachMember([&](std::string_view k, Node v) {
    if (json::KeyFoldEquals(k, key)) fn(v);
    return true;
  });
}

// The decoding of one operation; false as soon as a member has the wrong type.
class OpReader {
 public:
  // Null leaves out untouched and counts as success; any other non-string kind marks the whole
  // operation as failed.
  bool Text(Node n, std::string& out) {
    if (n.is_null()) return true;
    if (n.kind() != Node::Kind::kString) return ok_ = false;
    out = std::string(n.GetString());
    return true;
  }
  // Records a failure for a non-object but returns ok_ as a whole, so an earlier failure also
  // makes this false.
  bool IsObject(Node n) {
    if (n.kind() != Node::Kind::kObject) ok_ = false;
    return ok_;
  }

  // Each field reader runs for every case-insensitive match, so with two "summary" members the
  // later one wins; the result is the request body's JSON schema, or empty when there is none.
  std::optional<Object> Op(Node n, ApiOp& op) {
    std::optional<Object> schema;
    if (!IsObject(n)) return schema;
    ForMember(n, "operationId", [&](Node v) { Text(v, op.ID); });
    ForMember(n, "summary", [&](Node v) { Text(v, op.Summary); });
    ForMember(n, "description", [&](Node v) { Text(v, op.Description); });
    ForMember(n, "parameters", [&](Node v) { Params(v, op.Params); });
    ForMember(n, "requestBody", [&](Node v) { RequestBody(v, schema); });
    return schema;
  }

  bool ok() const { return ok_; }

 private:
  // A null list empties the parameters, and a second "parameters" member replaces the first rather
  // than adding to it.
  void Params(Node n, std::vector<ApiParam>& out) {
    if (n.is_null()) return out.clear();
    if (n.kind() != Node::Kind::kArray) {
      ok_ = false;
      return;
    }
    out.clear();
    // Null or non-object entries still push an empty parameter; returning ok_ stops the walk at
    // the first failure.
    n.ForEachElement([&](Node p) {
      ApiParam param;
      if (!p.is_null() && IsObject(p)) {
        ForMember(p, "name", [&](Node v) { Text(v, param.Name); });
        ForMember(p, "in", [&](Node v) { Text(v, param.In); });
        ForMember(p, "required", [&](Node v) {
          // A "required" that is neither bool nor null fails the operation; null leaves it false.
          if (v.kind() == Node::Kind::kBool) param.Required = v.GetBool();
          else if (!v.is_null()) ok_ = false;
        });
        // Type is cleared for each schema member, and a non-string type such as ["string","null"]
        // leaves it empty.
        ForMember(p, "schema", [&](Node v) {
          if (v.is_null() || !IsObject(v)) return;
          param.Type.clear();
          ForMember(v, "type", [&](Node t) {
            param.Type = t.kind() == Node::Kind::kString ? std::string(t.GetString()) : "";
          });
        });
      }
      out.push_back(std::move(param));
      return ok_;
    });
  }

  // Only the schema under "application/json" is kept; schemas of other media types are still read,
  // and can still fail decoding, but are discarded.
  void RequestBody(Node n, std::optional<Object>& schema) {
    if (n.is_null() || !IsObject(n)) return;
    ForMember(n, "content", [&](Node content) {
      if (content.is_null() || !IsObject(content)) return;
      // Resetting for each "content" member makes the last content object decide the body.
      schema.reset();
      content.ForEachMember([&](std::string_view type, Node media) {
        if (media.is_null()) return true;
        // IsObject also sets ok_ false, so a non-object media entry fails the whole operation as
        // well as stopping the walk.
        if (!IsObject(media)) return false;
        std::optional<Object> found;
        ForMember(media, "schema", [&](Node s) {
          // A null schema clears any schema found earlier under the same media type.
          if (s.is_null()) return found.reset();
          if (IsObject(s)) found = ToValue(s).as_object();
        });
        if (type == "application/json") schema = std::move(found);
        return ok_;
      });
    });
  }

  bool ok_ = true;
};

// The component schemas by name; a null one is held as absent.
Result<std::map<std::string, std::optional<Object>, std::less<>>> Components(Node root) {
  std::map<std::string, std::optional<Object>, std::less<>> out;
  // The callbacks cannot return an error, so the first mismatch is kept here and returned after
  // the walk.
  std::optional<Error> failed;
  ForMember(root, "components", [&](Node c) {
    if (c.is_null()) return;
    if (c.kind() != Node::Kind::kObject) return void(failed = Mismatch(c, "main.openAPIComponents"));
    ForMember(c, "schemas", [&](Node s) {
      if (s.is_null()) return;
      if (s.kind() != Node::Kind::kObject) return void(failed = Mismatch(s, "map[string]map[string]interface {}"));
      s.ForEachMember([&](std::string_view name, Node schema) {
        if (schema.is_null()) {
          // A null schema is stored as absent, so a $ref to it gives no body.
          out[std::string(name)] = std::nullopt;
        } else if (schema.kind() != Node::Kind::kObject) {
          failed = Mismatch(schema, "map[string]interface {}");
          // Returning false stops the walk at the first non-object schema.
          return false;
        } else {
          out[std::string(name)] = ToValue(schema).as_object();
        }
        return true;
      });
    });
  });
  if (failed) return Fail(*failed);
  return out;
}

// Drops a leading "/v1" for display, e.g. "/v1/items/{id}" becomes "/items/{id}".
std::string ShortPath(std::string_view path) {
  if (path.starts_with("/v1")) path.remove_prefix(3);
  return std::string(path);
}

// Writes one operation with capitalised member names; empty Params and Required lists come out as
// null rather than [].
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
  if (op.Body) json::WriteValue(w, json::Value(*op.Body));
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

// Finishes the writer and sends its text; a writer that cannot finish fails before anything is
// written.
Status WriteLine(io::Writer& out, json::Writer w) {
  auto text = std::move(w).Finish();
  if (!text) return Fail(text.error());
  return WriteData(out, *text);
}

}  // namespace

// Every number, integer or not, becomes a double; for a repeated object key insert_or_assign lets
// the last one win.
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

// Strings come back unquoted, null as "<nil>", numbers through FormatDouble, and arrays or objects
// as encoded JSON; an encoding failure yields an empty string.
std::string ValueText(const json::Value& v) {
  if (v.is_string()) return v.as_string();
  if (v.is_null()) return "<nil>";
  if (v.is_bool()) return v.as_bool() ? "true" : "false";
  if (v.is_number()) return json::FormatDouble(v.as_double());
  auto text = json::Encode(v);
  return text ? *text : std::string();
}

// A null document yields an empty list, while a non-object root, components or paths section fails
// the whole parse.
Result<std::vector<ApiOp>> ParseOps(std::string_view document) {
  // The body first goes through client::DecodeAnswer with a callback that accepts anything, so
  // only that function's own failure stops the parse here.
  if (auto st = client::DecodeAnswer(document, [](std::string_view) { return Status(); }); !st)
    return Fail(st.error());
  auto doc = json::Parse(document);
  if (!doc) return Fail(doc.error());
  Node root = doc->root();
  std::vector<ApiOp> ops;
  if (root.is_null()) return ops;
  if (root.kind() != Node::Kind::kObject) return Fail(Mismatch(root, "main.openAPIDoc"));
  // Components are read before the paths so that each body reference can be resolved while its
  // operation is built.
  auto components = Components(root);
  if (!components) return Fail(components.error());

  std::optional<Error> failed;
  ForMember(root, "paths", [&](Node paths) {
    if (paths.is_null()) return;
    if (paths.kind() != Node::Kind::kObject)
      return void(failed = Mismatch(paths, "map[string]map[string]json.RawMessage"));
    paths.ForEachMember([&](std::string_view path, Node item) {
      // Null path items are skipped; a non-object one stops the walk and fails the parse.
      if (item.is_null()) return true;
      if (item.kind() != Node::Kind::kObject) {
        failed = Mismatch(item, "map[string]json.RawMessage");
        return false;
      }
      item.ForEachMember([&](std::string_view method, Node raw) {
        ApiOp op;
        // A fresh reader for each method keeps one operation's decoding failure from affecting the
        // next.
        OpReader reader;
        auto schema = reader.Op(raw, op);
        // Operations that fail decoding or have no operationId are dropped without failing the
        // list.
        if (!reader.ok() || op.ID.empty()) return true;
        // Upper-cases ASCII letters only, so "get" becomes "GET".
        for (char c : method) op.Method += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        op.Path = std::string(path);
        if (schema) {
          // A $ref body is replaced by the named component: "#/components/schemas/Item" looks up
          // "Item", a reference without that prefix is looked up whole, and an unknown or null
          // component leaves the operation without a body.
          auto ref = schema->find("$ref");
          if (ref != schema->end() && ref->second.is_string()) {
            std::string_view name = ref->second.as_string();
            if (name.starts_with(kSchemaPrefix)) name.remove_prefix(kSchemaPrefix.size());
            auto it = components->find(name);
            schema = it == components->end() ? std::nullopt : it->second;
          }
        }
        op.Body = std::move(schema);
        if (op.Body) {
          // Each entry of the body's "required" array is taken as text through ValueText, so a
          // non-string entry becomes, e.g., "<nil>" or a number's text.
          auto req = op.Body->find("required");
          if (req != op.Body->end() && req->second.is_array())
            for (const auto& r : req->second.as_array()) op.Required.push_back(ValueText(r));
        }
        ops.push_back(std::move(op));
        return true;
      });
      return true;
    });
  });
  if (failed) return Fail(*failed);
  // stable_sort keeps operations with equal IDs in document order.
  std::stable_sort(ops.begin(), ops.end(),
                   [](const ApiOp& a, const ApiOp& b) { return a.ID < b.ID; });
  return ops;
}

// The body is parsed inside the callback; a parse failure returns through the callback's status
// and so out of OpenAPI, and its error is returned here.
Result<std::vector<ApiOp>> LoadOps(const Context& ctx, const client::Client& raw) {
  std::vector<ApiOp> ops;
  auto st = raw.OpenAPI(ctx, [&ops](std::string_view body) -> Status {
    auto parsed = ParseOps(body);
    if (!parsed) return Fail(parsed.error());
    ops = std::move(*parsed);
    return {};
  });
  if (!st) return Fail(st.error());
  return ops;
}

// An exact ID wins wherever it appears, even after suffix matches. Otherwise "get" matches
// "items.get" but not "target"; with both "items.get" and "ws.get" the error lists "items.get,
// ws.get" in the list's order.
Result<ApiOp> FindOp(const std::vector<ApiOp>& ops, std::string_view name) {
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
    ids += op->ID;
  }
  return Fail(i18n::T("api.ambiguous", name, ids));
}

// As JSON, an empty list is written as null; as text, each operation is one tab-separated row of
// ID, method with short path, and summary, aligned by Columns.
Status ListOps(io::Writer& out, bool as_json, const std::vector<ApiOp>& ops) {
  if (as_json) {
    json::Writer w;
    if (ops.empty()) {
      w.Null();
    } else {
      w.BeginArray();
      for (const auto& op : ops) WriteOp(w, op);
      w.EndArray();
    }
    return WriteLine(out, std::move(w));
  }
  Columns columns(out);
  for (const auto& op : ops)
    columns.Write(op.ID + '\t' + op.Method + ' ' + ShortPath(op.Path) + '\t' + op.Summary + '\n');
  return columns.Flush();
}

// Text form prints a header line, the summary, the description only when present, then one aligned
// row per parameter followed by one per top-level body property.
Status DescribeOp(io::Writer& out, bool as_json, const ApiOp& op) {
  if (as_json) {
    json::Writer w;
    WriteOp(w, op);
    return WriteLine(out, std::move(w));
  }
  out << op.ID << "  " << op.Method << ' ' << ShortPath(op.Path) << '\n' << op.Summary << '\n';
  if (!op.Description.empty()) out << op.Description << '\n';
  Columns columns(out);
  for (const auto& p : op.Params)
    columns.Write("  " + p.Name + '\t' + p.In + '\t' + p.Type + '\t' + Mark(p.Required) + '\n');
  if (op.Body) {
    auto props = op.Body->find("properties");
    if (props != op.Body->end() && props->second.is_object()) {
      for (const auto& [name, schema] : props->second.as_object()) {
        // A body property counts as required when its name appears in op.Required, which ParseOps
        // filled from the body's "required" array.
        const bool required =
            std::find(op.Required.begin(), op.Required.end(), name) != op.Required.end();
        columns.Write("  " + name + "\tbody\t" +
                      SchemaType(schema.is_object() ? &schema.as_object() : nullptr) + '\t' +
                      Mark(required) + '\n');
      }
    }
  }
  return columns.Flush();
}

// An array type is joined with '|', e.g. ["string","null"] gives "string|null"; a string type is
// returned as is; otherwise a $ref gives the component name without its prefix, and anything else
// is "any".
std::string SchemaType(const Object* schema) {
  if (!schema) return "any";
  if (auto type = schema->find("type"); type != schema->end()) {
    if (type->second.is_array()) {
      std::string joined;
      for (const auto& t : type->second.as_array()) {
        if (!joined.empty() || &t != &type->second.as_array().front()) joined += '|';
        joined += ValueText(t);
      }
      return joined;
    }
    if (type->second.is_string()) return type->second.as_string();
  }
  if (auto ref = schema->find("$ref"); ref != schema->end() && ref->second.is_string()) {
    std::string_view name = ref->second.as_string();
    if (name.starts_with(kSchemaPrefix)) name.remove_prefix(kSchemaPrefix.size());
    return std::string(name);
  }
  return "any";
}

// Optional inputs get an empty string, so their column stays blank.
std::string Mark(bool required) { return required ? i18n::T("api.required") : std::string(); }

}  // namespace tavro::cmd
