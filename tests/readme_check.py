#!/usr/bin/env python3
"""Keeps README.md's commands true: every line of a fenced code block that
runs tavro or tavro-tui must name a command path that exists and only flags
that the command takes, and `ls` takes them only before its query, whose
words they would otherwise become. The programs' own help is the judge, so
the check follows the commands wherever they change.

Usage: readme_check.py README.md path/to/tavro path/to/tavro-tui
"""
import re
import shlex
import subprocess
import sys

# A word that reads as a flag: TQL's "-category:done" and stdin's "-" do not.
FLAG = re.compile(r"^--?[A-Za-z][A-Za-z0-9-]*(=.*)?$")
# Where a shell line stops being one program's arguments.
SHELL_BREAK = {"|", "||", "&&", ";", "<", ">", ">>", "2>", "&"}
# The command paths whose flags stand only before the first argument.
FLAGS_BEFORE_ARGS = {("ls",), ("item", "ls"), ("item", "list")}


def code_blocks(text):
    """The lines of each fenced block, but for JSON examples."""
    blocks, current, lang = [], None, ""
    for line in text.splitlines():
        if line.startswith("```"):
            if current is None:
                current, lang = [], line[3:].strip()
            else:
                if lang not in ("json",):
                    blocks.append(current)
                current = None
            continue
        if current is not None:
            current.append(line)
    return blocks


def command_lines(block):
    """The lines that run a program: those after a "$ " prompt when the
    block has prompts (the rest is output), else every line."""
    prompted = any(l.startswith("$ ") for l in block)
    for line in block:
        if prompted:
            if not line.startswith("$ "):
                continue
            line = line[2:]
        line = line.strip()
        if line.startswith("tavro ") or line in ("tavro", "tavro-tui") or line.startswith("tavro-tui "):
            yield line


def words_of(line):
    lexer = shlex.shlex(line, posix=True, punctuation_chars="|&;<>")
    lexer.whitespace_split = True
    lexer.commenters = "#"
    words = []
    for w in lexer:
        if w in SHELL_BREAK or w[0] in "|&;<>":
            break
        words.append(w)
    return words


class Help:
    """A program's help, asked once per command path."""

    def __init__(self, program):
        self.program = program
        self.cache = {}

    def text(self, path, flag="--help"):
        key = tuple(path)
        if key not in self.cache:
            run = subprocess.run([self.program, *path, flag], capture_output=True, text=True,
                                 timeout=30)
            self.cache[key] = run.stdout + run.stderr
        return self.cache[key]


def sections(help_text):
    """Section name -> its indented lines, for the tavro help layout."""
    out, name = {}, None
    for line in help_text.splitlines():
        if line and not line[0].isspace() and line.rstrip().endswith(":"):
            name = line.rstrip()[:-1]
            out[name] = []
        elif name and line.strip():
            out[name].append(line.strip())
    return out


def tavro_commands(help_text):
    names = set()
    for entry in sections(help_text).get("COMMANDS", []):
        names.update(n.strip() for n in re.split(r"\s{2,}", entry)[0].split(","))
    return names


def tavro_flags(help_text):
    """Flag name -> whether it takes a value."""
    flags = {}
    secs = sections(help_text)
    for entry in secs.get("OPTIONS", []) + secs.get("GLOBAL OPTIONS", []):
        for spec in re.split(r"\s{2,}", entry)[0].split(","):
            parts = spec.split()
            if parts and parts[0].startswith("-"):
                flags[parts[0]] = len(parts) > 1
    return flags


def hidden_command(help, path, word):
    """A command that the list leaves out (completion) still has its help."""
    text = help.text([*path, word])
    name = " ".join(["tavro", *path, word])
    return re.search(r"^NAME:\n\s+" + re.escape(name) + r" - ", text, re.M) is not None


def check_tavro(help, words):
    path, flags = [], tavro_flags(help.text([]))
    commands, positional, problems = tavro_commands(help.text([])), False, []
    i = 0
    while i < len(words):
        w = words[i]
        i += 1
        if w == "--":
            break
        if FLAG.match(w):
            name = w.split("=", 1)[0]
            if positional and tuple(path) in FLAGS_BEFORE_ARGS:
                problems.append(f"tavro {' '.join(path)}: {name} after the query is a word of it")
                continue
            if name not in flags:
                problems.append(f"tavro {' '.join(path)}: no flag {name}")
            elif flags[name] and "=" not in w:
                i += 1
            continue
        if not positional and (w in commands or hidden_command(help, path, w)):
            path.append(w)
            text = help.text(path)
            flags, commands = tavro_flags(text), tavro_commands(text)
            continue
        if not path:
            problems.append(f"tavro: no command {w}")
            break
        positional = True
    return problems


def check_tui(help, words):
    text = help.text([], "-help")
    flags = {}
    for line in text.splitlines():
        m = re.match(r"^  -([A-Za-z][A-Za-z0-9-]*)( \w+)?$", line)
        if m:
            flags[m.group(1)] = bool(m.group(2))
    flags["help"] = False
    problems, i = [], 0
    while i < len(words):
        w = words[i]
        i += 1
        if FLAG.match(w):
            name = w.lstrip("-").split("=", 1)[0]
            if name not in flags:
                problems.append(f"tavro-tui: no flag -{name}")
            elif flags[name] and "=" not in w:
                i += 1
        else:
            problems.append(f"tavro-tui: takes no argument {w}")
    return problems


def main():
    readme, tavro, tui = sys.argv[1:4]
    helps = {"tavro": Help(tavro), "tavro-tui": Help(tui)}
    with open(readme, encoding="utf-8") as f:
        blocks = code_blocks(f.read())
    problems, checked = [], 0
    for block in blocks:
        for line in command_lines(block):
            words = words_of(line)
            program, args = words[0], words[1:]
            found = (check_tavro if program == "tavro" else check_tui)(helps[program], args)
            problems += [f"{line}\n    {p}" for p in found]
            checked += 1
    for p in problems:
        print(p, file=sys.stderr)
    if not checked:
        print("README.md runs no tavro command", file=sys.stderr)
        return 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
