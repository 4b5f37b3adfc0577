#!/usr/bin/env python3
"""No two sources of one target define a function of the same name at file
scope. The build compiles a target's sources several to a unit, so names at
a source's top level, in an anonymous namespace or static too, are shared
with the sources beside it: two such helpers then overload each other, and a
call meant for one may resolve to the other, differently in the unity build
that CI makes and in a build that compiles each source alone. Which sources
share a unit shifts as files come and go, so the rule holds for the whole
target.

Not flagged: methods and other qualified definitions, operators, macros
(TEST_F), functions of the same name in different namespaces or targets, and
overloads that a header declares, each defined once. A definition is a
helper of its own source when it is static, in an anonymous namespace or
declared in no header.

The targets and their sources are read from the unity files that CMake
wrote for the build (through compile_commands.json); a source kept out of
the units is compiled alone and shares nothing.

Usage: unity_names_check.py BUILD_DIR SOURCE_DIR
"""
import collections
import json
import os
import re
import sys

from source_tree import HEADER_SUFFIXES, read, walk_tree

TOKEN = re.compile(r"""
    (?P<skip>^[ \t]*\#(?:[^\n]*\\\n)*[^\n]*|//[^\n]*|/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\(.*?\)(?P=delim)")
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<number>\.?[0-9](?:[eEpP][+-]|['0-9A-Za-z_.])*)
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
  | (?P<name>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<punct>::|->|>>|.)
""", re.S | re.X | re.M)
INCLUDED = re.compile(r'^#include "([^"]+)"', re.M)
OUTPUT = re.compile(r"\s-o\s+(\S+)")

# Names before a parenthesis that are not a declarator's.
NOT_A_NAME = {
    "alignas", "alignof", "decltype", "noexcept", "requires", "sizeof", "static_assert",
    "__attribute__", "__declspec", "throw", "typeid", "if", "while", "for", "switch", "return",
    "operator", "void", "int", "char", "bool", "long", "short", "unsigned", "signed", "double",
    "float", "auto",
}
MACRO = re.compile(r"^[A-Z][A-Z0-9_]*$")


def tokens(text):
    """The tokens of C++ text with their lines: no comments or preprocessor
    lines, and each literal as one placeholder."""
    line = 1
    for m in TOKEN.finditer(text):
        value = m.group(0)
        if m.group("raw") or m.group("string") or m.group("char"):
            yield '""', line
        elif not m.group("skip") and not value.isspace():
            yield value, line
        line += value.count("\n")


def declarator(stmt):
    """The unqualified function name that a statement at namespace scope
    declares or defines, with whether it is static, or None."""
    paren = angle = 0
    for i, (tok, _) in enumerate(stmt):
        if tok == "=" and paren == 0 and angle == 0:
            return None  # a variable's initialiser
        if tok == "<" and i > 0 and (stmt[i - 1][0] == "template" or stmt[i - 1][0].isidentifier()):
            angle += 1
        elif tok == ">" and angle > 0:
            angle -= 1
        elif tok == ">>" and angle > 0:
            angle = max(angle - 2, 0)
        elif tok == "(":
            if paren == 0 and angle == 0 and i > 0 and stmt[i - 1][0] not in NOT_A_NAME:
                name, line = stmt[i - 1]
                if (not name.isidentifier() or MACRO.match(name)
                        or (i > 1 and stmt[i - 2][0] in ("::", "~"))):
                    return None  # a pointer, a macro's use, a qualified name
                return name, line, any(t == "static" for t, _ in stmt[:i])
            paren += 1
        elif tok == ")":
            paren -= 1
    return None


def functions(text):
    """Each function that `text` declares (False) or defines (True) at
    namespace scope: (namespace path, name, line, internal, defined)."""
    found = []
    # Each brace open around the statement: the names a namespace block
    # opens (("",) when anonymous, () for a linkage block), None for others.
    scopes = []
    stmt = []
    for tok, line in tokens(text):
        at_namespace_scope = all(s is not None for s in scopes)
        if not at_namespace_scope:
            if tok == "{":
                scopes.append(None)
            elif tok == "}":
                scopes.pop()
                if all(s is not None for s in scopes):
                    stmt = []
            continue
        if tok == "}":
            if scopes:
                scopes.pop()
            stmt = []
        elif tok in (";", "{"):
            opened = opened_scope(stmt) if tok == "{" else None
            if opened is not None:
                scopes.append(opened)
            else:
                if stmt and stmt[0][0] not in (",", ":"):
                    d = declarator(stmt)
                    if d:
                        path = tuple(n for s in scopes for n in s if n)
                        internal = d[2] or ("",) in scopes
                        found.append((path, d[0], d[1], internal, tok == "{"))
                if tok == "{":
                    scopes.append(None)
            stmt = []
        else:
            stmt.append((tok, line))
    return found


def opened_scope(stmt):
    """The names of the namespaces that a statement ending in "{" opens
    (`namespace a::b` opens two), or None when it opens something else."""
    words = [t for t, _ in stmt if t != "inline"]
    if words[:1] == ["namespace"]:
        return tuple(w for w in words[1:] if w != "::") or ("",)
    if words == ["extern", '""']:
        return ()  # a linkage block: its contents stay at namespace scope
    return None


def unity_targets(build):
    """Each target compiled in units, with the sources its units include."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    targets = collections.defaultdict(list)
    for e in entries:
        if os.path.basename(os.path.dirname(e["file"])) != "Unity":
            continue
        target = os.path.basename(os.path.dirname(os.path.dirname(e["file"])))
        target = target[:-len(".dir")] if target.endswith(".dir") else target
        targets[target] += INCLUDED.findall(read(e["file"]))
    return targets


def declared_names(source):
    """(namespace path, name) of every function a header of the tree names."""
    names = set()
    for rel in walk_tree(source):
        if rel.endswith(HEADER_SUFFIXES):
            for path, name, _, _, _ in functions(read(os.path.join(source, rel))):
                names.add((path, name))
    return names


def clashes(targets, declared, source):
    """One line for each name that two sources of a target define at file
    scope, at least one of them as a helper of its own."""
    problems = []
    for target, files in sorted(targets.items()):
        defined = collections.defaultdict(list)
        for file in sorted(set(files)):
            for path, name, line, internal, is_def in functions(read(file)):
                if is_def:
                    helper = internal or (path, name) not in declared
                    defined[(path, name)].append((os.path.relpath(file, source), line, helper))
        for (path, name), places in sorted(defined.items()):
            if len({f for f, _, _ in places}) < 2 or not any(h for _, _, h in places):
                continue
            where = ", ".join(f"{f}:{line}" for f, line, _ in places)
            problems.append(f"{target}: {'::'.join(path + (name,))} is defined at file scope in "
                            f"{where}; in one unit these overload each other. Name each for "
                            "what it does.")
    return problems


def main():
    build, source = sys.argv[1], sys.argv[2]
    targets = unity_targets(build)
    if not targets:
        print(f"{build}: no unity units; this check needs a unity build")
        return 1
    problems = clashes(targets, declared_names(source), source)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
