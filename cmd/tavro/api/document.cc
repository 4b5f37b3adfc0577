#include "cmd/tavro/api/document.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "http/url.h"
#include "json/json_reader.h"
#include "json/json_record.h"
#include "json/raw_json.h"

namespace tavro::cmd {

namespace {

using json::Node;
using json::RawMember;
using Members = std::vector<RawMember>;

// A chain of references longer than this is taken for a loop.
constexpr int kMaxHops = 8;
// Values larger than this are checked piece by piece, so that the parser's
// buffers stay small.
constexpr std::size_t kCheckWhole = std::size_t{1} << 20;

// The JSON type of a value's text, from its first byte.
std::string_view KindOf(std::string_view value) {
  if (value.empty()) return "";
  switch (value.front()) {
    case '{': return "object";
    case '[': return "array";
    case '"': return "string";
    case 'n': return "null";
    case 't':
    case 'f': return "bool";
    default: return "number";
  }
}

Error Mismatch(std::string_view kind, std::string_view target) {
  return Error("json: cannot unmarshal " + std::string(kind) + " into Go value of type " +
               std::string(target));
}

const RawMember* LastExact(const Members& members, std::string_view key) {
  const RawMember* found = nullptr;
  for (const auto& m : members)
    if (m.key == key) found = &m;
  return found;
}

// Calls `fn` for each member named `key` without regard to case.
template <class Fn>
void ForMember(Node object, std::string_view key, Fn&& fn) {
  object.ForEachMember([&](std::string_view k, Node v) {
    if (json::KeyFoldEquals(k, key)) fn(v);
    return true;
  });
}

// The entries of a schema's "required" list, as text.
std::vector<std::string> RequiredOf(Node schema) {
  std::vector<std::string> out;
  std::optional<Node> required;
  schema.ForEachMember([&](std::string_view k, Node v) {
    if (k == "required") required = v;
    return true;
  });
  if (required && required->kind() == Node::Kind::kArray)
    required->ForEachElement([&](Node e) {
      out.push_back(ValueText(ToValue(e)));
      return true;
    });
  return out;
}

// The last member named `key` without regard to case: a later member wins,
// as in the service's decoder.
std::optional<Node> Last(Node object, std::string_view key) {
  std::optional<Node> found;
  object.ForEachMember([&](std::string_view k, Node v) {
    if (json::KeyFoldEquals(k, key)) found = v;
    return true;
  });
  return found;
}

// The text of the last "$ref" member, when it is a text.
std::optional<std::string> LastRef(Node object) {
  std::optional<std::string> ref;
  object.ForEachMember([&](std::string_view k, Node v) {
    if (k == "$ref") ref = v.kind() == Node::Kind::kString ? std::optional(std::string(v.GetString())) : std::nullopt;
    return true;
  });
  return ref;
}

class DocumentReader {
 public:
  explicit DocumentReader(std::string_view root) : root_(root) {}

  Result<std::vector<ApiOp>> Ops() {
    auto top = MembersOf(root_);
    if (!top) return Fail(top.error());
    std::vector<std::string_view> paths;
    for (const auto& m : **top) {
      if (json::KeyFoldEquals(m.key, "paths")) {
        paths.push_back(m.value);
      } else if (json::KeyFoldEquals(m.key, "components")) {
        if (auto st = Components(m.value); !st) return Fail(st.error());
      } else if (auto st = Check(m.value); !st) {
        return Fail(st.error());
      }
    }
    std::vector<ApiOp> ops;
    for (auto value : paths)
      if (auto st = Paths(value, ops); !st) return Fail(st.error());
    return ops;
  }

 private:
  // Whether `value` is JSON, parsed in pieces when it is large.
  Status Check(std::string_view value) {
    const std::string_view kind = KindOf(value);
    if (value.size() > kCheckWhole && kind == "array") {
      auto elements = json::ArrayElements(value);
      if (!elements) return ParseError(value);
      for (auto e : *elements)
        if (auto st = Check(e); !st) return st;
      return {};
    }
    if (value.size() > kCheckWhole && kind == "object") {
      auto members = MembersOf(value);
      if (!members) return Fail(members.error());
      for (const auto& m : **members)
        if (auto st = Check(m.value); !st) return st;
      return {};
    }
    if (auto doc = json::Parse(value); !doc) return Fail(doc.error());
    return {};
  }

  // The parser's own words for what is wrong with `value`.
  static Status ParseError(std::string_view value) {
    if (auto doc = json::Parse(value); !doc) return Fail(doc.error());
    return Fail("json: invalid JSON");
  }

  // The members of an object's text, sliced once per object.
  Result<const Members*> MembersOf(std::string_view object) {
    auto it = members_.find(object.data());
    if (it != members_.end()) return &it->second;
    auto members = json::ObjectMembers(object);
    if (!members) return Fail(ParseError(object).error());
    return &members_.emplace(object.data(), std::move(*members)).first->second;
  }

  // The value that a local reference ("#/a/b~1c/0") points at.
  std::optional<std::string_view> Resolve(std::string_view ref) {
    if (!ref.starts_with('#')) return std::nullopt;
    auto pointer = url::PathUnescape(ref.substr(1));
    if (!pointer) return std::nullopt;
    std::string_view rest = *pointer, at = root_;
    while (!rest.empty()) {
      if (rest.front() != '/') return std::nullopt;
      rest.remove_prefix(1);
      const std::size_t slash = rest.find('/');
      std::string token(rest.substr(0, slash));
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
      for (std::size_t i = 0; (i = token.find('~', i)) != std::string::npos; ++i) {
        if (i + 1 >= token.size() || (token[i + 1] != '0' && token[i + 1] != '1'))
          return std::nullopt;
        token.replace(i, 2, token[i + 1] == '0' ? "~" : "/");
      }
      if (KindOf(at) == "array") {
        auto elements = json::ArrayElements(at);
        std::size_t index = 0;
        auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), index);
        if (!elements || ec != std::errc() || end != token.data() + token.size() ||
            index >= elements->size())
          return std::nullopt;
        at = (*elements)[index];
        continue;
      }
      if (KindOf(at) != "object") return std::nullopt;
      auto members = MembersOf(at);
      if (!members) return std::nullopt;
      const RawMember* m = LastExact(**members, token);
      if (!m) return std::nullopt;
      at = m->value;
    }
    return at;
  }

  // Succeeds for a null `value` (once it is checked to be JSON); anything
  // else fails as not of the decoder's `type`.
  Status NullOr(std::string_view value, std::string_view type) {
    if (auto st = Check(value); !st) return st;
    const std::string_view kind = KindOf(value);
    if (kind == "null") return {};
    return Fail(Mismatch(kind, type));
  }

  // The members of an object, or null for a null `value`; anything else
  // fails as not of `type`.
  Result<const Members*> ObjectOrNull(std::string_view value, std::string_view type) {
    if (KindOf(value) == "object") return MembersOf(value);
    if (auto st = NullOr(value, type); !st) return Fail(st.error());
    return nullptr;
  }

  Status Components(std::string_view value) {
    auto sections = ObjectOrNull(value, "main.openAPIComponents");
    if (!sections) return Fail(sections.error());
    if (!*sections) return {};
    for (const auto& section : **sections) {
      if (!json::KeyFoldEquals(section.key, "schemas")) {
        if (auto st = Check(section.value); !st) return st;
        continue;
      }
      auto entries = ObjectOrNull(section.value, "map[string]map[string]interface {}");
      if (!entries) return Fail(entries.error());
      if (!*entries) continue;
      for (const auto& entry : **entries) {
        // Parsed once: to see that it is JSON, and for what it brings to an
        // operation whose body it is.
        auto doc = json::Parse(entry.value);
        if (!doc) return Fail(doc.error());
        const Node schema = doc->root();
        if (schema.is_null()) {
          schemas_.insert_or_assign(entry.key, nullptr);
        } else if (schema.kind() == Node::Kind::kObject) {
          schemas_.insert_or_assign(entry.key, std::make_unique<Component>(Component{
                                                   .text = entry.value,
                                                   .required = RequiredOf(schema),
                                               }));
        } else {
          return Fail(Mismatch(KindOf(entry.value), "map[string]interface {}"));
        }
      }
    }
    return {};
  }

  Status Paths(std::string_view value, std::vector<ApiOp>& ops) {
    auto items = ObjectOrNull(value, "map[string]map[string]json.RawMessage");
    if (!items) return Fail(items.error());
    if (!*items) return {};
    for (const auto& item : **items) {
      if (KindOf(item.value) != "object") {
        if (auto st = NullOr(item.value, "map[string]json.RawMessage"); !st) return st;
        continue;
      }
      // A path item holds a few operations: it is parsed whole.
      auto doc = json::Parse(item.value);
      if (!doc) return Fail(doc.error());
      doc->root().ForEachMember([&](std::string_view method, Node raw) {
        if (auto op = Op(item.key, method, raw)) ops.push_back(std::move(*op));
        return true;
      });
    }
    return {};
  }

  // One member of a path item read as an operation; nothing when it is none
  // (the item's own parameters, summary and the like) or has no ID.
  std::optional<ApiOp> Op(std::string_view path, std::string_view method, Node n) {
    ApiOp op;
    ok_ = true;
    if (n.kind() != Node::Kind::kObject) return std::nullopt;
    ForMember(n, "operationId", [&](Node v) { Text(v, op.ID); });
    ForMember(n, "summary", [&](Node v) { Text(v, op.Summary); });
    ForMember(n, "description", [&](Node v) { Text(v, op.Description); });
    ForMember(n, "parameters", [&](Node v) { Params(v, op.Params); });
    const Body* body = nullptr;
    if (ok_) body = BodyOf(n);
    if (!ok_ || op.ID.empty()) return std::nullopt;
    for (char c : method) op.Method += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    op.Path = std::string(path);
    if (body && body->text) {
      op.Body = body->text;
      op.Required = body->required;
    }
    return op;
  }

  void Text(Node n, std::string& out) {
    if (n.is_null()) return;
    if (n.kind() != Node::Kind::kString) {
      ok_ = false;
      return;
    }
    out = std::string(n.GetString());
  }

  void Params(Node n, std::vector<ApiParam>& out) {
    out.clear();
    if (n.is_null()) return;
    if (n.kind() != Node::Kind::kArray) {
      ok_ = false;
      return;
    }
    n.ForEachElement([&](Node p) {
      ApiParam param;
      Param(p, param, 0);
      out.push_back(std::move(param));
      return ok_;
    });
  }

  // A parameter, written in place or by reference; a reference that leads
  // nowhere leaves it empty.
  void Param(Node p, ApiParam& param, int hops) {
    if (p.is_null()) return;
    if (p.kind() != Node::Kind::kObject) {
      ok_ = false;
      return;
    }
    if (auto ref = LastRef(p)) {
      if (hops >= kMaxHops) return;
      auto [cached, fresh] = params_.try_emplace(*ref);
      if (fresh) {
        if (auto target = Resolve(*ref))
          if (auto doc = json::Parse(*target)) {
            const bool was_ok = std::exchange(ok_, true);
            Param(doc->root(), cached->second.param, hops + 1);
            cached->second.ok = ok_;
            ok_ = was_ok;
          }
      }
      param = cached->second.param;
      ok_ = ok_ && cached->second.ok;
      return;
    }
    ForMember(p, "name", [&](Node v) { Text(v, param.Name); });
    ForMember(p, "in", [&](Node v) { Text(v, param.In); });
    ForMember(p, "required", [&](Node v) {
      if (v.kind() == Node::Kind::kBool) param.Required = v.GetBool();
      else if (!v.is_null()) ok_ = false;
    });
    ForMember(p, "schema", [&](Node v) {
      if (v.is_null()) return;
      if (v.kind() != Node::Kind::kObject) {
        ok_ = false;
        return;
      }
      param.Type = SchemaTypeName(v, 0);
    });
  }

  // The type of a parameter's schema when it is one text; a schema given by
  // reference is looked up.
  std::string SchemaTypeName(Node schema, int hops) {
    if (auto ref = LastRef(schema)) {
      auto target = hops < kMaxHops ? Resolve(*ref) : std::nullopt;
      if (!target) return "";
      auto doc = json::Parse(*target);
      if (!doc || doc->root().kind() != Node::Kind::kObject) return "";
      return SchemaTypeName(doc->root(), hops + 1);
    }
    std::string type;
    ForMember(schema, "type", [&](Node t) {
      type = t.kind() == Node::Kind::kString ? std::string(t.GetString()) : "";
    });
    return type;
  }

  struct Body {
    std::shared_ptr<const std::string> text;
    std::vector<std::string> required;
  };

  // The schema of the operation's JSON request body: the last
  // "application/json" entry of requestBody.content. A request body given by
  // reference is looked up. Nothing when there is none.
  const Body* BodyOf(Node op) {
    std::optional<Node> request = Last(op, "requestBody");
    std::optional<json::Document> referenced;
    for (int hop = 0; request && request->kind() == Node::Kind::kObject; ++hop) {
      auto ref = LastRef(*request);
      if (!ref) break;
      auto target = hop < kMaxHops ? Resolve(*ref) : std::nullopt;
      auto doc = target ? json::Parse(*target) : Result<json::Document>(Fail(""));
      if (!doc) return nullptr;
      referenced = std::move(*doc);
      request = referenced->root();
    }
    if (!request || request->is_null()) return nullptr;
    if (request->kind() != Node::Kind::kObject) return Refuse();
    std::optional<Node> content = Last(*request, "content");
    if (!content || content->is_null()) return nullptr;
    if (content->kind() != Node::Kind::kObject) return Refuse();
    std::optional<Node> schema;
    bool typed = true;
    content->ForEachMember([&](std::string_view type, Node media) {
      if (media.is_null()) return true;
      if (media.kind() != Node::Kind::kObject) return typed = false;
      std::optional<Node> found = Last(media, "schema");
      if (found && found->is_null()) found.reset();
      if (found && found->kind() != Node::Kind::kObject) return typed = false;
      if (type == "application/json") schema = found;
      return true;
    });
    if (!typed) return Refuse();
    if (!schema) return nullptr;
    if (auto ref = LastRef(*schema)) {
      std::string_view name = *ref;
      if (name.starts_with(kSchemaPrefix)) name.remove_prefix(kSchemaPrefix.size());
      auto found = schemas_.find(name);
      if (found == schemas_.end() || !found->second) return nullptr;
      // Operations that name the same schema share one copy of its text.
      Component& component = *found->second;
      if (!component.body.text) {
        component.body.text = std::make_shared<const std::string>(component.text);
        component.body.required = component.required;
      }
      return &component.body;
    }
    inline_.text = std::make_shared<const std::string>(json::Encode(ToValue(*schema)).value_or("{}"));
    inline_.required = RequiredOf(*schema);
    return &inline_;
  }

  const Body* Refuse() {
    ok_ = false;
    return nullptr;
  }

  std::string_view root_;
  bool ok_ = true;  // the operation being read has the types it should
  std::map<const char*, Members> members_;
  // The component schemas by name; null for one written as null.
  struct Component {
    std::string_view text;
    std::vector<std::string> required;
    Body body;  // filled once an operation takes it as its body
  };
  std::map<std::string, std::unique_ptr<Component>, std::less<>> schemas_;
  struct CachedParam {
    ApiParam param;
    bool ok = true;
  };
  std::map<std::string, CachedParam, std::less<>> params_;
  Body inline_;  // the last body written in place
};

}  // namespace

Result<std::vector<ApiOp>> ParseOps(std::string_view document) {
  const std::string_view root = json::TrimJSON(document);
  if (root.empty()) return Fail("EOF");
  std::vector<ApiOp> ops;
  if (root.front() != '{') {
    auto doc = json::Parse(document);
    if (!doc) return Fail(doc.error());
    if (doc->root().is_null()) return ops;
    return Fail(Mismatch(KindOf(root), "main.openAPIDoc"));
  }
  auto read = DocumentReader(root).Ops();
  if (!read) return Fail(read.error());
  ops = std::move(*read);
  std::stable_sort(ops.begin(), ops.end(),
                   [](const ApiOp& a, const ApiOp& b) { return a.ID < b.ID; });
  return ops;
}

}  // namespace tavro::cmd
