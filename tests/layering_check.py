#!/usr/bin/env python3
"""The folders are layers: each may include and link only the folders its row
below names, so nothing runs back up and no layer reaches past the ones it
builds on. Every `#include "folder/..."` of a source and every library on a
CMake link line is checked against the table; a new folder must be added to
it before it builds here.

Usage: layering_check.py SOURCE_DIR
"""
import os
import re
import sys

# Each folder and the folders it may use, besides itself.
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
    "pelk": {"base", "json", "http"},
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

# The libraries of the house and the folder each is built from; any other
# name on a link line (Threads::Threads, ${CMAKE_DL_LIBS}) is not ours.
LIBRARY_FOLDER = {
    "tavro_base": "base", "tavro_json": "json", "tavro_http": "http", "tavro_proc": "proc",
    "tavro_i18n": "i18n", "tavro_config": "config", "tavro_term": "term", "tavro_cli": "cli",
    "tavro_api": "api", "tavro_pelk": "pelk", "tavro_pelk_dttm": "pelk",
    "tavro_pelk_apidef": "pelk", "tavro_pelk_dbo": "pelk", "tavro_pelk_api": "pelk",
    "tavro_client": "client", "tavro_creds": "creds", "tavro_login": "login",
    "tavro_work": "work", "tavro_form": "form", "tavro_app": "app", "tavro_agent": "agent",
    "tavro_cmd": "cmd/tavro", "tavro_tui_cmd": "cmd/tavro-tui",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
LINK = re.compile(r"target_link_libraries\s*\(\s*(\S+)([^)]*)\)", re.S)


def folder_of(path):
    """The layer a path in the tree belongs to, or None outside the layers."""
    for name in sorted(ALLOWED, key=len, reverse=True):
        if path == name or path.startswith(name + "/"):
            return name
    return None


def check_includes(root, problems):
    for name in ALLOWED:
        top = os.path.join(root, name)
        for folder, dirs, files in os.walk(top):
            rel_folder = os.path.relpath(folder, root)
            if folder_of(rel_folder) != name:
                continue
            for f in files:
                if not f.endswith((".h", ".cc")):
                    continue
                path = os.path.join(rel_folder, f)
                text = open(os.path.join(root, path), encoding="utf-8").read()
                for target in INCLUDE.findall(text):
                    if "/" not in target:
                        problems.append(f"{path}: includes \"{target}\" without its folder")
                        continue
                    used = folder_of(target)
                    if used is None:
                        problems.append(f"{path}: includes \"{target}\" from outside the layers")
                    elif used != name and used not in ALLOWED[name]:
                        problems.append(f"{path}: {name} may not include \"{target}\" ({used})")


def check_links(root, problems):
    for name in ALLOWED:
        top = os.path.join(root, name)
        for folder, _, files in os.walk(top):
            if "CMakeLists.txt" not in files:
                continue
            rel = os.path.relpath(os.path.join(folder, "CMakeLists.txt"), root)
            text = open(os.path.join(root, rel), encoding="utf-8").read()
            for target, rest in LINK.findall(text):
                owner = LIBRARY_FOLDER.get(target, name)
                for lib in rest.split():
                    used = LIBRARY_FOLDER.get(lib)
                    if used is None or used == owner:
                        continue
                    if used not in ALLOWED[owner]:
                        problems.append(f"{rel}: {target} ({owner}) may not link {lib} ({used})")


def main():
    root = sys.argv[1]
    problems = []
    missing = [n for n in ALLOWED if not os.path.isdir(os.path.join(root, n))]
    problems += [f"{n}/: no such folder" for n in missing]
    for entry in sorted(os.listdir(root)) + [f"cmd/{e}" for e in os.listdir(os.path.join(root, "cmd"))]:
        if entry in ("tests", "bench") or not os.path.isfile(os.path.join(root, entry, "CMakeLists.txt")):
            continue
        if folder_of(entry) is None:
            problems.append(f"{entry}/: a folder the layering table does not name")
    check_includes(root, problems)
    check_links(root, problems)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
