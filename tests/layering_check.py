#!/usr/bin/env python3
"""The folders are layers: each may include and link only the folders its row
below names, so nothing runs back up and no layer reaches past the ones it
builds on. Every include of a source, in quotes or in angle brackets, and
every library on a CMake link line is checked against the table; a new folder
or library must be added to it before it builds here.

An include in angle brackets is the project's when it names a file of the
tree: the project root is on every include path, so `#include <api/x.h>`
compiles from any folder and must be judged like `#include "api/x.h"`.

The table itself must be acyclic, or "below" would mean nothing.

Usage: layering_check.py SOURCE_DIR
"""
import os
import re
import sys

from source_tree import SOURCE_SUFFIXES, read, walk_tree

# Each folder and the folders it may use, besides itself. The libraries of
# the shared library pelk have an order of their own: the date and time
# values under the database layer's tables, and the bridge over all four,
# which joins them into the one library that the programs link.
ALLOWED = {
    "base": set(),
    "json": {"base"},
    "http": {"base"},
    "proc": {"base"},
    "i18n": {"base"},
    "config": {"base"},
    "term": {"base"},
    "cli": {"base"},
    "api": {"base", "json", "http"},
    "pelk/api": {"base"},
    "pelk/apidef": {"base"},
    "pelk/dttm": {"base", "json", "http"},
    "pelk/dbo": {"base", "json", "http", "pelk/dttm"},
    "pelk": {"base", "json", "http", "pelk/api", "pelk/apidef", "pelk/dttm", "pelk/dbo"},
    "client": {"base", "json", "http", "api", "i18n"},
    "creds": {"base", "json", "config"},
    "login": {"base", "json", "http", "api", "i18n", "client", "proc"},
    "work": {"base", "json", "http", "api", "i18n", "config", "client", "creds", "login",
             "proc"},
    "form": {"base", "json", "http", "api", "i18n", "config", "client", "creds", "login",
             "term", "work"},
    "app": {"base", "json", "http", "api", "i18n", "config", "client", "creds", "login",
            "term", "work", "form"},
    "agent": {"base", "json", "http", "api", "i18n", "config", "client", "creds", "login",
              "proc", "work"},
    "cmd/tavro": {"base", "json", "http", "api", "i18n", "config", "client", "creds", "login",
                  "proc", "term", "cli", "pelk", "work", "form", "agent"},
    "cmd/tavro-tui": {"base", "json", "http", "api", "i18n", "config", "client", "creds",
                      "login", "term", "work", "form", "app"},
}

# The libraries of the house and the folder each is built from. Any other
# name on a link line (Threads::Threads, ${CMAKE_DL_LIBS}) is not ours, but
# every name that starts with "tavro_" is, and must be known here.
LIBRARY_FOLDER = {
    "tavro_base": "base", "tavro_json": "json", "tavro_http": "http", "tavro_proc": "proc",
    "tavro_i18n": "i18n", "tavro_config": "config", "tavro_term": "term", "tavro_cli": "cli",
    "tavro_api": "api", "tavro_pelk": "pelk", "tavro_pelk_dttm": "pelk/dttm",
    "tavro_pelk_apidef": "pelk/apidef", "tavro_pelk_dbo": "pelk/dbo", "tavro_pelk_api": "pelk/api",
    "tavro_client": "client", "tavro_creds": "creds", "tavro_login": "login",
    "tavro_work": "work", "tavro_form": "form", "tavro_app": "app", "tavro_agent": "agent",
    "tavro_cmd": "cmd/tavro", "tavro_tui_cmd": "cmd/tavro-tui",
}

# Libraries of the build rather than of a layer, defined in the top-level
# CMakeLists.txt and linked into every target there is: they sit below the
# ground floor, so their folder may include nothing of the project.
GROUND_LIBRARY_FOLDER = {"tavro_sanitizer_defaults": "cmake"}

# Folders outside the layers whose CMake files link whatever they test or time.
UNCHECKED_FOLDERS = ("tests", "bench")

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include(?:_next)?[ \t]*(?:"([^"\n]*)"|<([^>\n]*)>|(.*))$', re.M)
LINK = re.compile(r"\b(target_link_libraries|link_libraries)\s*\(([^)]*)\)", re.S)
DEFINE = re.compile(r"\b(?:add_library|tavro_library)\s*\(\s*([^\s)]+)")
OURS = re.compile(r"^tavro_\w+$")


class Table:
    """A layering table: the folders and what each may use, the libraries
    of the layers and the ground libraries beneath them."""

    def __init__(self, allowed, libraries, ground=None):
        self.allowed = allowed
        self.libraries = libraries
        self.ground = ground or {}

    def folder_of(self, path):
        """The layer a path in the tree belongs to, or None outside the layers."""
        for name in sorted(self.allowed, key=len, reverse=True):
            if path == name or path.startswith(name + "/"):
                return name
        return None

    def known(self, library):
        return library in self.libraries or library in self.ground


DEFAULT_TABLE = Table(ALLOWED, LIBRARY_FOLDER, GROUND_LIBRARY_FOLDER)


def check_table(table, problems):
    """Every folder that a row names is a row itself, and the rows admit an
    order from the ground up: a row is placed once every row it uses is,
    and what is never placed is in a cycle or built on one."""
    for name, uses in sorted(table.allowed.items()):
        for used in sorted(uses - table.allowed.keys()):
            problems.append(f"layering table: {name} may use {used}, which has no row")
    for library, folder in sorted(table.libraries.items()):
        if folder not in table.allowed:
            problems.append(f"layering table: {library} is built from {folder}, which has no row")
    placed = set()
    while ready := {name for name, uses in table.allowed.items()
                    if name not in placed and (uses - {name}) & table.allowed.keys() <= placed}:
        placed |= ready
    cycle = sorted(set(table.allowed) - placed)
    if cycle:
        problems.append("layering table: a cycle leaves no order from the ground up for "
                        + ", ".join(cycle))


def source_files(root, folder):
    """The C and C++ files of `folder` and its subfolders, relative to root."""
    for top, _, files in os.walk(os.path.join(root, folder)):
        for f in sorted(files):
            if f.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(top, f), root)


def included_path(root, path, quoted, target):
    """What the compiler would open for an include in `path`, relative to
    root: a quoted name is looked up beside the file first; both forms then
    on the project root. None for a name outside the tree (a system header)."""
    candidates = [target]
    if quoted:
        candidates.insert(0, os.path.join(os.path.dirname(path), target))
    for c in candidates:
        c = os.path.normpath(c)
        if not c.startswith("..") and os.path.isfile(os.path.join(root, c)):
            return c
    return None


def check_includes(root, table, problems):
    for name in sorted(table.allowed):
        for path, quoted, angled, other in includes(root, name):
            if table.folder_of(path) == name:
                check_include(root, table, path, name, quoted, angled, other, problems)
    for folder in sorted(set(table.ground.values())):
        for path, quoted, angled, other in includes(root, folder):
            target = quoted or angled or other.strip()
            if other or included_path(root, path, bool(quoted), target):
                problems.append(f"{path}: includes {target}, but the ground beneath "
                                "every layer may include none of the project")


def includes(root, folder):
    """Each include in the sources of `folder`: the file's path, then the
    name in quotes, the name in angle brackets, or what stands there
    instead of either."""
    for path in source_files(root, folder):
        for quoted, angled, other in INCLUDE.findall(read(os.path.join(root, path))):
            yield path, quoted, angled, other


def check_include(root, table, path, name, quoted, angled, other, problems):
    if other:
        problems.append(f"{path}: an include that names no file this check can judge: "
                        f"{other.strip()}")
        return
    if angled:
        found = included_path(root, path, False, angled)
        if found is None:
            return  # a system header
        judge(table, path, name, f"<{angled}>", found, problems)
        return
    if "/" not in quoted:
        problems.append(f"{path}: includes \"{quoted}\" without its folder")
        return
    found = included_path(root, path, True, quoted) or os.path.normpath(quoted)
    judge(table, path, name, f"\"{quoted}\"", found, problems)


def judge(table, path, name, written, target, problems):
    used = table.folder_of(target)
    if used is None:
        problems.append(f"{path}: includes {written} from outside the layers")
    elif used != name and used not in table.allowed[name]:
        problems.append(f"{path}: {name} may not include {written} ({used})")


def without_comments(cmake):
    """CMake text without its line comments (a # outside a quoted string)."""
    lines = []
    for line in cmake.splitlines():
        quoted = False
        for i, ch in enumerate(line):
            if ch == '"':
                quoted = not quoted
            elif ch == "#" and not quoted:
                line = line[:i]
                break
        lines.append(line)
    return "\n".join(lines)


def cmake_files(root):
    """The top-level CMakeLists.txt and those of every folder but the
    unchecked ones and build trees, with the folder of each."""
    yield "CMakeLists.txt", ""
    for rel in walk_tree(root, UNCHECKED_FOLDERS):
        folder, name = os.path.split(rel)
        if folder and name == "CMakeLists.txt":
            yield rel, folder


def check_folders(root, table, problems):
    for name in sorted(table.allowed):
        if not os.path.isdir(os.path.join(root, name)):
            problems.append(f"{name}/: no such folder")
    for _, folder in cmake_files(root):
        if folder and folder not in table.allowed:
            problems.append(f"{folder}/: a folder the layering table does not name")


def check_links(root, table, problems):
    for rel, folder in cmake_files(root):
        text = without_comments(read(os.path.join(root, rel)))
        for library in DEFINE.findall(text):
            check_definition(table, rel, folder, library, problems)
        for command, args in LINK.findall(text):
            words = args.split()
            if command == "link_libraries":
                check_everywhere(table, rel, words, problems)
                continue
            if not words:
                continue
            target, libs = words[0], words[1:]
            if OURS.match(target) and not table.known(target):
                problems.append(f"{rel}: links into {target}, a library the layering table "
                                "does not know")
                continue
            owner = table.libraries.get(target, folder or None)
            for lib in libs:
                check_link(table, rel, target, owner, lib, problems)


def check_definition(table, rel, folder, library, problems):
    if not OURS.match(library):
        return
    if not table.known(library):
        problems.append(f"{rel}: defines {library}, a library the layering table does not know")
    elif table.libraries.get(library, "") != folder and library not in table.ground:
        problems.append(f"{rel}: defines {library}, which the layering table builds from "
                        f"{table.libraries[library]}/")


def check_everywhere(table, rel, libs, problems):
    """A library linked into every target must lie beneath every layer."""
    for lib in libs:
        if not OURS.match(lib):
            continue
        if not table.known(lib):
            problems.append(f"{rel}: links {lib}, a library the layering table does not know")
        elif lib not in table.ground:
            problems.append(f"{rel}: links {lib} ({table.libraries[lib]}) into every layer, "
                            "the ones beneath it too")


def check_link(table, rel, target, owner, lib, problems):
    if OURS.match(lib) and not table.known(lib):
        problems.append(f"{rel}: {target} links {lib}, a library the layering table does not know")
        return
    used = table.libraries.get(lib)
    if used is None or owner is None or used == owner:
        return
    if used not in table.allowed[owner]:
        problems.append(f"{rel}: {target} ({owner}) may not link {lib} ({used})")


def check(root, table=DEFAULT_TABLE):
    """Every problem of the tree at `root` under `table`, one line each."""
    problems = []
    check_table(table, problems)
    check_folders(root, table, problems)
    check_includes(root, table, problems)
    check_links(root, table, problems)
    return problems


def main():
    problems = check(sys.argv[1])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
