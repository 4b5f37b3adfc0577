#!/usr/bin/env python3
"""Turns the REST interface table (api/table/*.api) into the C++ of api/gen/.

Usage: gen_api.py [--out DIR]   (default: api/gen beside the table)

Each table file X.api becomes api/gen/X.h (records, query records, typed
responses, request builders) and, where anything needs a body, api/gen/X.cc.
Besides: enums.h/.cc for every enumeration, fwd.h with every declaration
that the client needs, client.h with the raw client and the typed face,
client_interface.h with the concept every raw client meets, and
operations.h, every operation as data for the tests that sweep over all.
"""

import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE = os.path.join(ROOT, "api", "table")

PRIMITIVES = {
    "text": "std::string",
    "int": "std::int64_t",
    "number": "double",
    "bool": "bool",
    "date": "::tavro::Date",
    "datetime": "::tavro::DateTime",
    "any": "::tavro::json::Value",
    "email": "::tavro::json::Email",
    "bytes": "::tavro::json::Bytes",
}
PRESENCES = {"plain", "optional", "optional-omit", "omitempty"}
METHODS = {"GET", "POST", "PUT", "PATCH", "DELETE"}
ERROR_CODES = [400, 401, 403, 404, 409, 422, 500]
CPP_KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch
char char8_t char16_t char32_t class compl concept const consteval constexpr constinit
const_cast continue co_await co_return co_yield decltype default delete do double
dynamic_cast else enum explicit export extern false float for friend goto if inline int
long mutable namespace new noexcept not not_eq nullptr operator or or_eq private
protected public register reinterpret_cast requires return short signed sizeof static
static_assert static_cast struct switch template this thread_local throw true try
typedef typeid typename union unsigned using virtual void volatile wchar_t while xor
xor_eq""".split())
# Names the generated members use for their own arguments.
RESERVED_ARGS = {"ctx", "server", "params", "body", "content_type", "editors", "q"}


class TableError(Exception):
    pass


# Counts the table declares of itself, checked after loading: "expect ops 12"
# counts the entries of its own file, "expect all ops 453" the whole table.
EXPECTED = {}


class Entry:
    def __init__(self, kind, name, group, line):
        self.kind, self.name, self.group, self.line = kind, name, group, line
        self.fields = []   # records and params: dicts
        self.values = []   # enums
        self.open = False  # enum whose values are not known
        self.method = self.path = None
        self.path_params = []  # (name, type)
        self.query = self.body = None
        self.typed = None  # (status, record or None)
        self.errors = None


def where(e):
    return f"{e.group}.api:{e.line}"


def parse_type(text):
    m = re.fullmatch(r"(list|table)<(.+)>", text)
    if m:
        return (m.group(1), parse_type(m.group(2)))
    return ("name", text)


def parse_file(path, group, entries):
    cur = None
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].rstrip()
            if not line.strip():
                continue
            words = line.split()
            indented = line[0] in " \t"
            if not indented and words[0] == "expect":
                scope = group
                if len(words) == 4 and words[1] == "all":
                    scope, words = None, words[1:]
                named = words[1:2] in (["first"], ["last"]) if len(words) == 3 else False
                if len(words) != 3 or not (words[2].isdigit() or named):
                    raise TableError(f"{group}.api:{n}: expect needs [all,] a count name and a number")
                value = words[2] if named else int(words[2])
                EXPECTED[(scope, words[1])] = (value, f"{group}.api:{n}")
                cur = None
                continue
            if not indented:
                kind = words[0]
                if kind not in ("enum", "record", "params", "op") or len(words) < 2:
                    raise TableError(f"{group}.api:{n}: unknown entry: {line.strip()}")
                cur = Entry(kind, words[1], group, n)
                entries.append(cur)
                if kind == "enum":
                    vals = [v.strip('"') for v in words[2:]]
                    if vals == ["open"]:
                        cur.open = True
                    else:
                        cur.values = vals
                elif kind == "op":
                    if len(words) != 4 or words[2] not in METHODS:
                        raise TableError(f"{group}.api:{n}: op needs a method and a path")
                    cur.method, cur.path = words[2], words[3]
                continue
            if cur is None:
                raise TableError(f"{group}.api:{n}: indented line outside an entry")
            if cur.kind in ("record", "params"):
                parse_field(cur, words, n)
            elif cur.kind == "op":
                parse_op_line(cur, words, n)
            else:
                raise TableError(f"{group}.api:{n}: enum entries take no lines")


def parse_field(rec, words, n):
    rename = None
    if len(words) == 5 and words[3] == "as":
        words, rename = words[:3], words[4]
    if len(words) != 3:
        raise TableError(f"{rec.group}.api:{n}: field needs key, type and presence")
    key, typ, presence = words
    if rec.kind == "params":
        if presence not in ("required", "optional"):
            raise TableError(f"{rec.group}.api:{n}: query field is required or optional")
    elif presence not in PRESENCES:
        raise TableError(f"{rec.group}.api:{n}: unknown presence {presence}")
    name = rename or key[0].upper() + key[1:]
    if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name) or name in CPP_KEYWORDS:
        raise TableError(f"{rec.group}.api:{n}: field name {name} is not a C++ name; use 'as'")
    rec.fields.append({"key": key, "type": parse_type(typ), "presence": presence,
                       "name": name, "line": n})


def parse_op_line(op, words, n):
    k = words[0]
    if k == "path" and len(words) == 3:
        op.path_params.append((words[1], words[2]))
    elif k == "query" and len(words) == 2:
        op.query = words[1]
    elif k == "body" and len(words) == 2:
        op.body = words[1]
    elif k == "typed" and len(words) in (2, 3):
        op.typed = (int(words[1]), words[2] if len(words) == 3 else None)
    elif k == "errors":
        op.errors = [int(w) for w in words[1:]]
    else:
        raise TableError(f"{op.group}.api:{n}: unknown op line: {' '.join(words)}")


def load():
    entries = []
    for fn in sorted(os.listdir(TABLE)):
        if fn.endswith(".api"):
            parse_file(os.path.join(TABLE, fn), fn[:-4], entries)
    return entries


def check(entries):
    byname = {}
    for e in entries:
        key = "op" if e.kind == "op" else "type"
        if (key, e.name) in byname:
            raise TableError(f"{where(e)}: {e.name} defined twice")
        byname[(key, e.name)] = e
    types = {n: e for (k, n), e in byname.items() if k == "type"}

    def need(t, ctx, allow_enum=True):
        kind, inner = t
        if kind in ("list", "table"):
            return need(inner, ctx)
        if inner in PRIMITIVES:
            return
        e = types.get(inner)
        if e is None or e.kind == "params" or (e.kind == "enum" and not allow_enum):
            raise TableError(f"{ctx}: unknown type {inner}")

    for e in entries:
        if e.kind in ("record", "params"):
            seen = set()
            for f in e.fields:
                if f["name"] in seen:
                    raise TableError(f"{e.group}.api:{f['line']}: field {f['name']} twice")
                seen.add(f["name"])
                need(f["type"], f"{e.group}.api:{f['line']}")
        if e.kind == "op":
            slots = re.findall(r"\{([^}]*)\}", e.path)
            if slots != [p for p, _ in e.path_params]:
                raise TableError(f"{where(e)}: path slots {slots} do not match path lines")
            if e.path.count("{") != len(slots) or e.path.count("}") != len(slots):
                raise TableError(f"{where(e)}: unbalanced braces in {e.path}")
            for _, t in e.path_params:
                if t not in ("text", "int") and types.get(t, Entry("", "", "", 0)).kind != "enum":
                    raise TableError(f"{where(e)}: path parameter type {t} is not text, int or an enumeration")
            if e.query and types.get(e.query, Entry("", "", "", 0)).kind != "params":
                raise TableError(f"{where(e)}: unknown query record {e.query}")
            if e.body and types.get(e.body, Entry("", "", "", 0)).kind != "record":
                raise TableError(f"{where(e)}: unknown body record {e.body}")
            if e.typed and e.typed[1] and types.get(e.typed[1], Entry("", "", "", 0)).kind != "record":
                raise TableError(f"{where(e)}: unknown success record {e.typed[1]}")
            if e.errors is not None and not e.typed:
                raise TableError(f"{where(e)}: errors without typed")
            if e.typed and e.errors is None:
                e.errors = list(ERROR_CODES)
            if e.typed and not types.get("Error"):
                raise TableError(f"{where(e)}: typed operations need the Error record")
    return types


# ---------------------------------------------------------------- emitting

HEADER = "// Generated by scripts/gen_api.py from api/table/{src}. Do not edit.\n"


def cpp_ident(name):
    return name + "_" if name in CPP_KEYWORDS or name in RESERVED_ARGS else name


def cpp_type(t, types):
    kind, inner = t
    if kind == "list":
        return f"::tavro::json::List<{cpp_type(inner, types)}>"
    if kind == "table":
        return f"::tavro::json::Table<{cpp_type(inner, types)}>"
    if inner in PRIMITIVES:
        return PRIMITIVES[inner]
    return f"::tavro::api::{inner}"


def field_decl(f, types):
    t = cpp_type(f["type"], types)
    if f["presence"] in ("optional", "optional-omit"):
        return f"std::optional<{t}> {f['name']};"
    init = {"std::int64_t": " = 0", "double": " = 0", "bool": " = false"}.get(t, "")
    return f"{t} {f['name']}{init};"


def named_deps(t):
    kind, inner = t
    if kind in ("list", "table"):
        return named_deps(inner)
    return [] if inner in PRIMITIVES else [inner]


def order_records(recs, types):
    """Records in an order where each follows the records it holds by value."""
    done, out, busy = set(), [], set()
    local = {r.name: r for r in recs}

    def visit(r):
        if r.name in done:
            return
        if r.name in busy:
            raise TableError(f"{where(r)}: {r.name} holds itself by value")
        busy.add(r.name)
        for f in r.fields:
            for d in named_deps(f["type"]):
                if d in local:
                    visit(local[d])
        busy.discard(r.name)
        done.add(r.name)
        out.append(r)

    for r in recs:
        visit(r)
    return out


def path_arg(name, typ):
    ident = cpp_ident(name)
    if typ == "int":
        return f"std::int64_t {ident}", f"std::to_string({ident})"
    if typ == "text":
        return f"std::string_view {ident}", ident
    return f"const ::tavro::api::{typ}& {ident}", ident


def op_args(op, types, builder, with_body):
    """Argument declarations and the names passed on, in member order."""
    decls, names, wires = [], [], []
    for name, typ in op.path_params:
        d, w = path_arg(name, typ)
        decls.append(d)
        names.append(cpp_ident(name))
        wires.append(w)
    if op.query:
        decls.append(f"const {op.query}* params")
        names.append("params")
    if op.body and not with_body:
        decls.append(f"const {op.body}& body")
        names.append("body")
    if with_body:
        decls += ["std::string_view content_type", "std::string body"]
        names += ["content_type", "std::move(body)"]
    return decls, names, wires


def emit_enums(enums):
    h = [HEADER.format(src="enums.api"), "#pragma once\n", "#include <string>",
         "#include <string_view>\n", "namespace tavro::api {\n"]
    cc = [HEADER.format(src="enums.api"), '#include "api/gen/enums.h"\n',
          "#include <algorithm>", "#include <array>\n", "namespace tavro::api {\n"]
    for e in enums:
        h.append(f"struct {e.name} : std::string {{")
        h.append("  using std::string::string;")
        h.append(f"  {e.name}(std::string s) : std::string(std::move(s)) {{}}")
        if not e.open:
            h.append("  // True when the text is one of the known values, byte for byte.")
            h.append("  bool Valid() const;")
        h.append("};\n")
        if not e.open:
            vals = ", ".join(f'"{v}"' for v in e.values)
            cc.append(f"bool {e.name}::Valid() const {{")
            cc.append(f"  static constexpr std::array<std::string_view, {len(e.values)}> kValues = {{{vals}}};")
            cc.append("  return std::find(kValues.begin(), kValues.end(), std::string_view(*this)) != kValues.end();")
            cc.append("}\n")
    h.append("}  // namespace tavro::api")
    cc.append("}  // namespace tavro::api")
    return "\n".join(h) + "\n", "\n".join(cc) + "\n"


def record_info(r, qualified):
    lines = ["template <>", f"struct tavro::json::RecordInfo<{qualified}> {{",
             f'  static constexpr std::string_view kName = "{r.name}";']
    if not r.fields:
        lines.append("  static constexpr std::array<::tavro::json::FieldBinding, 0> kFields{};")
        return lines + ["};\n"]
    lines.append("  static constexpr ::tavro::json::FieldBinding kFields[] = {")
    for f in r.fields:
        omit = f["presence"] in ("optional-omit", "omitempty") or (
            r.kind == "params" and f["presence"] == "optional")
        extra = ", ::tavro::json::kOmitEmpty" if omit else ""
        lines.append(f'      ::tavro::json::Field<&{qualified}::{f["name"]}>("{f["key"]}"{extra}),')
    lines.append("  };")
    lines.append("};\n")
    return lines


def params_field_decl(f, types):
    kind, inner = f["type"]
    t = cpp_type(f["type"], types)
    if kind == "list":
        t = f"std::vector<{cpp_type(inner, types)}>"
    if f["presence"] == "optional":
        return f"std::optional<{t}> {f['name']};"
    init = {"std::int64_t": " = 0", "bool": " = false"}.get(t, "")
    return f"{t} {f['name']}{init};"


def emit_group(group, entries, types):
    recs = [e for e in entries if e.kind == "record"]
    params = [e for e in entries if e.kind == "params"]
    ops = [e for e in entries if e.kind == "op"]
    typed = [o for o in ops if o.typed]
    deps = set()
    for r in recs + params:
        for f in r.fields:
            deps.update(named_deps(f["type"]))
    for o in typed:
        deps.add("Error")
        if o.typed[1]:
            deps.add(o.typed[1])
    for o in ops:
        deps.update(t for _, t in o.path_params if t not in ("text", "int"))
        if o.body:
            deps.add(o.body)
    groups = sorted({types[d].group for d in deps if types[d].kind != "enum"} - {group})

    h = [HEADER.format(src=group + ".api"), "#pragma once\n",
         "#include <array>", "#include <cstdint>", "#include <optional>", "#include <string>",
         "#include <string_view>", "#include <vector>\n",
         '#include "base/civil_time.h"', '#include "json/json_record.h"',
         '#include "api/gen/enums.h"']
    h += [f'#include "api/gen/{g}.h"' for g in groups]
    if ops or params:
        h.append('#include "api/client_base.h"')
    if typed:
        h.append('#include "api/typed_response.h"')
    h.append("\nnamespace tavro::api {\n")
    for r in order_records(recs, types):
        h.append(f"struct {r.name} {{")
        h += [f"  {field_decl(f, types)}" for f in r.fields]
        h.append("};\n")
    for p in params:
        h.append(f"struct {p.name} {{")
        h += [f"  {params_field_decl(f, types)}" for f in p.fields]
        h.append("  // The query fragments, in declared order; unset optional fields give none.")
        h.append("  void AppendQuery(QueryWriter& q) const;")
        h.append("};\n")
    for o in ops:
        decls, _, _ = op_args(o, types, True, False)
        h.append(f"::tavro::Result<http::Request> New{o.name}Request({', '.join(['std::string_view server'] + decls)});")
        if o.body:
            decls, _, _ = op_args(o, types, True, True)
            h.append(f"::tavro::Result<http::Request> New{o.name}RequestWithBody({', '.join(['std::string_view server'] + decls)});")
    h.append("")
    for o in typed:
        h.append(f"struct {o.name}Response : TypedResponse {{")
        fields = typed_fields(o)
        for code, rec in fields:
            h.append(f"  std::optional<::tavro::api::{rec}> JSON{code};")
        for code, rec in fields:
            h.append(f"  const std::optional<::tavro::api::{rec}>& GetJSON{code}() const {{ return JSON{code}; }}")
        h.append("};")
        h.append(f"::tavro::Result<{o.name}Response> Parse{o.name}Response(http::Response rsp);\n")
    h.append("}  // namespace tavro::api\n")
    for r in recs:
        h += record_info(r, f"tavro::api::{r.name}")

    if not (params or ops):
        return "\n".join(h), None
    cc = [HEADER.format(src=group + ".api"), f'#include "api/gen/{group}.h"\n',
          '#include "api/gen/client.h"\n', "namespace tavro::api {\n"]
    for p in params:
        cc.append(f"void {p.name}::AppendQuery(QueryWriter& q) const {{")
        cc += [f'  q.Add("{f["key"]}", {f["name"]});' for f in p.fields]
        cc.append("}\n")
    for o in ops:
        cc += emit_op(o, types)
    cc.append("}  // namespace tavro::api")
    return "\n".join(h), "\n".join(cc) + "\n"


def typed_fields(o):
    out = []
    if o.typed[1]:
        out.append((o.typed[0], o.typed[1]))
    out += [(c, "Error") for c in o.errors]
    return out


def emit_op(o, types):
    out = []
    tmpl = f'"{o.method}", "{o.path}"'

    def build_call(with_body):
        decls, names, wires = op_args(o, types, True, with_body)
        q = "params ? &q : nullptr" if o.query else "nullptr"
        pre = ["  QueryWriter q;", "  if (params) params->AppendQuery(q);"] if o.query else []
        vals = "{" + ", ".join(wires) + "}"
        if with_body:
            call = f"BuildRequest(server, {tmpl}, {vals}, {q}, std::move(body), std::string(content_type))"
        elif o.body:
            call = f"BuildJSONRequest(server, {tmpl}, {vals}, {q}, ::tavro::json::Encode(body))"
        else:
            call = f"BuildRequest(server, {tmpl}, {vals}, {q}, std::nullopt, std::nullopt)"
        sig = ", ".join(["std::string_view server"] + decls)
        name = f"New{o.name}RequestWithBody" if with_body else f"New{o.name}Request"
        return [f"::tavro::Result<http::Request> {name}({sig}) {{"] + pre + [f"  return {call};", "}\n"]

    def sender(with_body):
        decls, names, _ = op_args(o, types, False, with_body)
        member = o.name + ("WithBody" if with_body else "")
        builder = f"New{o.name}RequestWithBody" if with_body else f"New{o.name}Request"
        sig = ", ".join(["const ::tavro::Context& ctx"] + decls + ["Editors editors"])
        args = ", ".join(["Server"] + names)
        return [f"::tavro::Result<http::Response> Client::{member}({sig}) const {{",
                f"  return Send(ctx, {builder}({args}), editors);", "}\n"]

    def typed_call(with_body):
        decls, names, _ = op_args(o, types, False, with_body)
        member = o.name + ("WithBody" if with_body else "")
        sig = ", ".join(["const ::tavro::Context& ctx"] + decls + ["Editors editors"])
        args = ", ".join(["ctx"] + names + ["editors"])
        return [f"::tavro::Result<{o.name}Response> ClientWithResponses::{member}WithResponse({sig}) const {{",
                f"  auto rsp = ClientInterface->{member}({args});",
                "  if (!rsp) return std::unexpected(rsp.error());",
                f"  return Parse{o.name}Response(std::move(*rsp));", "}\n"]

    out += build_call(False)
    if o.body:
        out += build_call(True)
    out += sender(False)
    if o.body:
        out += sender(True)
    if o.typed:
        out += typed_call(False)
        if o.body and o.name == "PmItemPatch":
            out += typed_call(True)
        cases = ", ".join(f"Case({c}, r.JSON{c})" for c, _ in typed_fields(o))
        out.append(f"::tavro::Result<{o.name}Response> Parse{o.name}Response(http::Response rsp) {{")
        out.append(f"  {o.name}Response r;")
        out.append("  if (auto read = ReadTypedResponse(std::move(rsp), r); !read) return std::unexpected(read.error());")
        if o.typed[0] == 204:
            out.append("  if (r.StatusCode() == 204) return r;")
        out.append(f"  if (auto st = DecodeFirstCase(r, {cases}); !st) return std::unexpected(st.error());")
        out.append("  return r;")
        out.append("}\n")
    return out


def member_decls(o, types, typed):
    """(sort name, declaration) of the client's members for one operation."""
    out = []
    variants = [False] + ([True] if o.body else [])
    for wb in variants:
        decls, _, _ = op_args(o, types, False, wb)
        member = o.name + ("WithBody" if wb else "")
        sig = ", ".join(["const ::tavro::Context& ctx"] + decls + ["Editors editors = {}"])
        if not typed:
            out.append((member, f"  ::tavro::Result<http::Response> {member}({sig}) const;"))
        elif o.typed and (not wb or o.name == "PmItemPatch"):
            out.append((member, f"  ::tavro::Result<{o.name}Response> {member}WithResponse({sig}) const;"))
    return out


def member_names(ops):
    """The members of ClientInterface for `ops`: each <Op>, and <Op>WithBody
    for an operation with a body, in byte order of their names."""
    names = [o.name for o in ops] + [o.name + "WithBody" for o in ops if o.body]
    return sorted(names, key=lambda n: n.encode("utf-8"))


def check_member_order(names, ops):
    """The interface stands in byte order of its names (capitals before small
    letters, a name before every longer name that begins with it), each name
    once: an operation named like another's raw-body twin is refused. An
    <Op>WithBody need not follow its <Op> directly: SessionLinkStart sorts
    between SessionLink and SessionLinkWithBody."""
    twins = {o.name + "WithBody": o for o in ops if o.body}
    for o in ops:
        if o.name in twins:
            raise TableError(f"{where(o)}: {o.name} is also the raw-body member of {twins[o.name].name}")
    for a, b in zip(names, names[1:]):
        if a.encode("utf-8") >= b.encode("utf-8"):
            raise TableError(f"ClientInterface: {b} does not follow {a} in byte order")


def emit_client(entries, types):
    ops = [e for e in entries if e.kind == "op"]
    h = [HEADER.format(src="*.api"), "#pragma once\n", "#include <cstdint>", "#include <memory>",
         "#include <string>", "#include <string_view>", "#include <vector>\n",
         '#include "api/client_base.h"', '#include "api/gen/fwd.h"\n', "namespace tavro::api {\n",
         "// The raw client: one sender per operation, and a second one taking a",
         "// content type and raw bytes for each operation with a body. The members",
         "// are not virtual, so a program links only the operations it calls.",
         "class Client : public ClientBase {", " public:", "  using ClientBase::ClientBase;\n"]
    members = sorted(d for o in ops for d in member_decls(o, types, False))
    h += [d for _, d in members]
    h += ["};\n", "// The typed face: typed calls that send through the raw client and",
          "// decode the answer by its status.", "class ClientWithResponses {", " public:",
          "  std::shared_ptr<Client> ClientInterface;\n"]
    calls = sorted(d for o in ops for d in member_decls(o, types, True))
    h += [d for _, d in calls]
    h += ["};\n", "::tavro::Result<Client> NewClient(std::string server, std::vector<ClientSetup> opts = {});",
          "::tavro::Result<ClientWithResponses> NewClientWithResponses(std::string server, std::vector<ClientSetup> opts = {});",
          "\n}  // namespace tavro::api"]
    fwd = [HEADER.format(src="*.api"), "#pragma once\n", "namespace tavro::api {\n"]
    fwd += [f"struct {e.name};" for e in entries if e.kind in ("record", "params", "enum")]
    fwd += [f"struct {o.name}Response;" for o in ops if o.typed]
    fwd.append("\n}  // namespace tavro::api")
    names = member_names(ops)
    check_member_order(names, ops)
    ci = [HEADER.format(src="*.api"), "#pragma once\n", "namespace tavro::api {\n",
          "// What every raw client offers: each operation's sender and, for an",
          "// operation with a body, its raw-body sender, in byte order of their names.",
          "template <class C>", "concept ClientInterface = requires {"]
    ci += [f"  &C::{m};" for m in names]
    ci += ["};\n", "}  // namespace tavro::api"]
    return "\n".join(h) + "\n", "\n".join(fwd) + "\n", "\n".join(ci) + "\n"


def emit_operations(entries, types):
    """Every operation as data with one uniform way to build and send it, for
    the tests that sweep over the whole interface. A header only: no program
    compiles it."""
    ops = sorted((e for e in entries if e.kind == "op"), key=lambda o: o.name.encode("utf-8"))
    groups = sorted({e.group for e in entries if e.kind != "enum"})
    h = [HEADER.format(src="*.api"), "#pragma once\n", "#include <array>", "#include <cstdint>",
         "#include <optional>", "#include <string>", "#include <string_view>\n",
         '#include "api/gen/client.h"', '#include "api/gen/client_interface.h"']
    h += [f'#include "api/gen/{g}.h"' for g in groups]
    h += ["\nnamespace tavro::api::operations {\n",
          "static_assert(ClientInterface<Client>);\n",
          "// The arguments of a call made from the table alone: every text or",
          "// enumeration path value is `text`, every integer one `integer`; the",
          "// query record is an empty one or none; the body an empty record or,",
          "// with a content type, the raw-body member with `raw_body`.",
          "struct Args {",
          '  std::string_view text = "x";',
          "  std::int64_t integer = 1;",
          "  bool params = false;",
          "  std::optional<std::string_view> content_type;",
          "  std::string_view raw_body;",
          "};\n",
          "struct Operation {",
          "  std::string_view name;",
          "  std::string_view method;",
          "  std::string_view path;",
          "  // One letter per path parameter in path order: t text, i integer, e enumeration.",
          "  std::string_view slots;",
          "  bool query;           // takes a query record",
          "  bool query_required;  // ... with a field that is always written",
          "  bool body;            // takes a body, and has raw-body members",
          "  ::tavro::Result<http::Request> (*build)(std::string_view server, const Args& a);",
          "  ::tavro::Result<http::Response> (*send)(const Client& c, const ::tavro::Context& ctx, const Args& a, Editors editors);",
          "};\n",
          "// In byte order of their names.",
          f"inline constexpr std::array<Operation, {len(ops)}> kOperations = {{{{"]
    for o in ops:
        slots, vals = "", []
        for _, t in o.path_params:
            if t == "int":
                slots += "i"
                vals.append("a.integer")
            elif t == "text":
                slots += "t"
                vals.append("a.text")
            else:
                slots += "e"
                vals.append(f"{t}(std::string(a.text))")
        pre = []
        if o.query:
            pre.append(f"{o.query} p{{}};")
            vals.append("a.params ? &p : nullptr")
        required = bool(o.query) and any(f["presence"] == "required" for f in types[o.query].fields)

        def lam(sig, first, last, member, builder):
            def call(raw):
                name = member + ("WithBody" if raw else "")
                if builder:
                    name = f"New{o.name}Request" + ("WithBody" if raw else "")
                body = (["*a.content_type", "std::string(a.raw_body)"] if raw
                        else [f"{o.body}{{}}"] if o.body else [])
                return f"{name}({', '.join([first] + vals + body + last)})"
            lines = pre[:]
            if o.body:
                lines.append(f"if (a.content_type) return {call(True)};")
            lines.append(f"return {call(False)};")
            return [f"     {sig} {{"] + [f"       {b}" for b in lines] + ["     }"]

        h.append(f'    {{"{o.name}", "{o.method}", "{o.path}", "{slots}", {str(bool(o.query)).lower()}, '
                 f"{str(required).lower()}, {str(bool(o.body)).lower()},")
        h += lam("[](std::string_view server, [[maybe_unused]] const Args& a) -> ::tavro::Result<http::Request>",
                 "server", [], o.name, True)
        h[-1] += ","
        h += lam("[](const Client& c, const ::tavro::Context& ctx, [[maybe_unused]] const Args& a, Editors editors) -> ::tavro::Result<http::Response>",
                 "ctx", ["editors"], "c." + o.name, False)
        h[-1] += "},"
    h += ["}};\n", "}  // namespace tavro::api::operations"]
    return "\n".join(h) + "\n"


def generate():
    entries = load()
    types = check(entries)
    files = {}
    enums = [e for e in entries if e.kind == "enum"]
    files["enums.h"], files["enums.cc"] = emit_enums(enums)
    for group in sorted({e.group for e in entries if e.kind != "enum"}):
        h, cc = emit_group(group, [e for e in entries if e.group == group], types)
        files[group + ".h"] = h + "\n"
        if cc:
            files[group + ".cc"] = cc
    files["client.h"], files["fwd.h"], files["client_interface.h"] = emit_client(entries, types)
    files["operations.h"] = emit_operations(entries, types)
    counts = count(entries)
    for (scope, what), (n, at) in EXPECTED.items():
        held = counts if scope is None else count([e for e in entries if e.group == scope])
        if what not in held:
            raise TableError(f"{at}: unknown count {what}")
        if held[what] != n:
            where_ = "the table" if scope is None else f"{scope}.api"
            raise TableError(f"{at}: {where_} declares {n} {what} but holds {held[what]}")
    return files, counts


def count(entries):
    ops = [e for e in entries if e.kind == "op"]
    return {"ops": len(ops), "bodies": sum(1 for o in ops if o.body),
            "queries": sum(1 for o in ops if o.query),
            "typed": sum(1 for o in ops if o.typed),
            "enums": sum(1 for e in entries if e.kind == "enum"),
            "records": sum(1 for e in entries if e.kind == "record"),
            **{m.lower(): sum(1 for o in ops if o.method == m) for m in sorted(METHODS)},
            **interface_counts(ops)}


def interface_counts(ops):
    names = member_names(ops)
    return {"members": len(names), "first": names[0] if names else "",
            "last": names[-1] if names else ""}


def main():
    global TABLE
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(ROOT, "api", "gen"))
    ap.add_argument("--table", default=TABLE, help="the folder of *.api files")
    args = ap.parse_args()
    TABLE = args.table
    try:
        files, counts = generate()
    except TableError as e:
        print(f"gen_api: {e}", file=sys.stderr)
        return 1
    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out):
        if old not in files and old.endswith((".h", ".cc")):
            os.remove(os.path.join(args.out, old))
    for name, text in files.items():
        path = os.path.join(args.out, name)
        if not os.path.exists(path) or open(path, encoding="utf-8").read() != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    print(" ".join(f"{k}={v}" for k, v in counts.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
