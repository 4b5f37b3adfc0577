/*
 * Turns the configuration TOML into a Config through a Reader that knows the file's path for its
 * messages. Decode parses the whole text first, so a syntax error changes nothing; then Root
 * copies the three top-level strings and builds each workspace entry key by key. Every field
 * helper leaves its target alone when the key is absent. It fails on the first value of another
 * type, with a message naming the line, column and dotted key.
 */
#include "config/decode.h"

#include <toml++/toml.h>

#include <map>
#include <string>

#include "config/encode.h"

namespace tavro::config {

namespace {

// The type name with its article, used after "not" in type errors.
std::string_view TypeName(toml::node_type t) {
  switch (t) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a float";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date-time";
    case toml::node_type::none: break;
  }
  return "nothing";
}

class Reader {
 public:
  explicit Reader(std::string_view path) : path_(path) {}

  std::string At(const toml::source_region& where) const {
    return "parsing " + std::string(path_) + ": line " + std::to_string(where.begin.line) +
           ", column " + std::to_string(where.begin.column) + ": ";
  }

  // For an integer where a string is wanted under key name in workspace a, this gives "...
  // workspaces.a.name must be a string, not an integer".
  Status WrongType(const toml::node& node, std::string_view name, std::string_view want) const {
    return Fail(At(node.source()) + std::string(name) + " must be " + std::string(want) +
                ", not " + std::string(TypeName(node.type())));
  }

  Status Text(const toml::table& t, std::string_view key, std::string_view prefix,
              std::string& out) const {
    const toml::node* n = t.get(key);
    // An absent key leaves out as it was, which is how defaults set before Decode survive.
    if (!n) return {};
    if (auto* v = n->as_string()) {
      out = v->get();
      return {};
    }
    return WrongType(*n, std::string(prefix) + std::string(key), "a string");
  }

  Status Integer(const toml::table& t, std::string_view key, std::string_view prefix,
                 std::int64_t& out) const {
    const toml::node* n = t.get(key);
    if (!n) return {};
    if (auto* v = n->as_integer()) {
      out = v->get();
      return {};
    }
    return WrongType(*n, std::string(prefix) + std::string(key), "an integer");
  }

  // A date-time without an offset is taken as UTC: the file is written with
  // offsets, so only a hand edit can drop one.
  Status Time(const toml::table& t, std::string_view key, std::string_view prefix,
              DateTime& out) const {
    const toml::node* n = t.get(key);
    if (!n) return {};
    auto* v = n->as_date_time();
    if (!v) return WrongType(*n, std::string(prefix) + std::string(key), "a date-time");
    const toml::date_time& dt = v->get();
    // The offset becomes seconds: +02:00 is 120 minutes, stored as 7200; a missing offset gives 0.
    out = DateTime{dt.date.year,   dt.date.month,  dt.date.day,
                   dt.time.hour,   dt.time.minute, dt.time.second,
                   static_cast<int>(dt.time.nanosecond),
                   dt.offset ? dt.offset->minutes * 60 : 0};
    return {};
  }

  Status Entry(const toml::node& node, std::string_view slug, Workspace& ws) const {
    // QuoteKey writes the slug as the file would, so slug my ws gives the prefix workspaces."my
    // ws".
    std::string prefix = "workspaces." + QuoteKey(slug);
    const toml::table* t = node.as_table();
    if (!t) return WrongType(node, prefix, "a table");
    prefix += '.';
    Status s;
    if (s = Text(*t, "name", prefix, ws.name); !s) return s;
    if (s = Text(*t, "project", prefix, ws.project); !s) return s;
    if (s = Integer(*t, "token_id", prefix, ws.token_id); !s) return s;
    if (s = Time(*t, "expires", prefix, ws.expires); !s) return s;
    if (s = Integer(*t, "user_id", prefix, ws.user_id); !s) return s;
    if (s = Text(*t, "user_name", prefix, ws.user_name); !s) return s;
    return Text(*t, "user_code", prefix, ws.user_code);
  }

  Status Root(const toml::table& root, Config& cfg) const {
    Status s;
    if (s = Text(root, "server", "", cfg.server); !s) return s;
    if (s = Text(root, "workspace", "", cfg.workspace); !s) return s;
    if (s = Text(root, "lang", "", cfg.lang); !s) return s;
    const toml::node* n = root.get("workspaces");
    if (!n) return {};
    const toml::table* t = n->as_table();
    if (!t) return WrongType(*n, "workspaces", "a table");
    // Entries go into a local map first, so a bad entry leaves cfg.workspaces unchanged, though
    // server, workspace and lang may already be set.
    std::map<std::string, Workspace> workspaces;
    for (const auto& [key, value] : *t) {
      Workspace ws;
      if (s = Entry(value, key.str(), ws); !s) return s;
      workspaces.emplace(key.str(), std::move(ws));
    }
    cfg.workspaces = std::move(workspaces);
    return {};
  }

 private:
  // A view of the caller's path: a Reader must not outlive the string it was built from.
  std::string_view path_;
};

}  // namespace

Status Decode(std::string_view text, std::string_view path, Config& cfg) {
  Reader reader(path);
  toml::table root;
  try {
    root = toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    return Fail(reader.At(e.source()) + std::string(e.description()));
  }
  return reader.Root(root, cfg);
}

}  // namespace tavro::config
