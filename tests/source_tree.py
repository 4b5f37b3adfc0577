"""The project's tree as the checkers in tests/ read it, and as their
self-tests lay one out: which files are C and C++ sources, the walk that
leaves out what is not the project's, and reading and writing its files.

Run as scripts, the checkers find this module beside them: a script's own
folder is the first place Python imports from.
"""
import os

HEADER_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".inc", ".ipp", ".tcc")
SOURCE_SUFFIXES = HEADER_SUFFIXES + (".c", ".cc", ".cpp", ".cxx")


def walk_tree(root, skip=()):
    """The files of the tree at `root`, relative to it, folder by folder in
    name order. Hidden folders, build trees (a folder that holds a
    CMakeCache.txt) and the folders in `skip`, given relative to root, are
    not the project's sources and are left out."""
    for top, dirs, files in os.walk(root):
        rel = os.path.relpath(top, root)
        dirs[:] = sorted(
            d for d in dirs
            if not d.startswith(".")
            and os.path.normpath(os.path.join(rel, d)) not in skip
            and not os.path.isfile(os.path.join(top, d, "CMakeCache.txt")))
        for f in sorted(files):
            yield os.path.normpath(os.path.join(rel, f))


def read(path):
    """The text of a file. A byte that is not UTF-8 reads as a replacement
    character: what the checkers look for is ASCII, and a stray byte in a
    comment is no reason to stop reading."""
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def write_tree(root, files):
    """Lays out under `root` each file of `files`, a map from a path
    relative to root to the file's text, with the folders it needs."""
    for name, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
        with open(os.path.join(root, name), "w", encoding="utf-8") as f:
            f.write(text)
