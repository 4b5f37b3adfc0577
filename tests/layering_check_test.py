#!/usr/bin/env python3
"""The layering check fails on each thing it forbids: small trees, sound but
for one fault each, are fed to it, and the sound tree itself passes, so that
each failure is that fault's.

Usage: layering_check_test.py
"""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layering_check  # noqa: E402
import source_tree  # noqa: E402

TABLE = layering_check.Table(
    allowed={"base": set(), "json": {"base"}, "app": {"base", "json"}},
    libraries={"tavro_base": "base", "tavro_json": "json", "tavro_app": "app"},
    ground={"tavro_sanitizer_defaults": "cmake"})

# Three layers, a ground library beneath them and a test folder that links
# everything; both include forms, a system header in each, and a system
# header that shares its folder's name with a layer.
SOUND_TREE = {
    "CMakeLists.txt": "add_library(tavro_sanitizer_defaults OBJECT cmake/defaults.cc)\n"
                      "link_libraries(tavro_sanitizer_defaults)  # every target\n",
    "cmake/defaults.cc": "#include <stdlib.h>\n",
    "base/CMakeLists.txt": "tavro_library(tavro_base)\n",
    "base/error.h": "#pragma once\n#include <string>\n",
    "json/CMakeLists.txt": "tavro_library(tavro_json)\n"
                           "target_link_libraries(tavro_json PUBLIC tavro_base)\n",
    "json/reader.h": "#pragma once\n#include \"base/error.h\"\n#include <json/json.h>\n",
    "app/CMakeLists.txt": "tavro_library(tavro_app)\n"
                          "target_link_libraries(tavro_app PUBLIC tavro_json Threads::Threads)\n",
    "app/app.cc": "#include <json/reader.h>\n#include \"base/error.h\"\n#include <vector>\n",
    "tests/CMakeLists.txt": "target_link_libraries(app_tests tavro_app tavro_test_support)\n",
    "tests/helper.h": "#pragma once\n",
}

# Each fault: the file that gets it, the lines added to it, and what the
# check must say.
FAULTS = [
    ("base/error.h", "#include <json/reader.h>\n", "base may not include <json/reader.h> (json)"),
    ("base/error.h", "#  include   \"json/reader.h\"\n", "base may not include \"json/reader.h\""),
    ("base/error.h", "#include \"../app/app.cc\"\n", "base may not include \"../app/app.cc\" (app)"),
    ("base/error.h", "#include \"reader.h\"\n", "without its folder"),
    ("base/error.h", "#include JSON_HEADER\n", "names no file this check can judge"),
    ("json/reader.h", "#include <tests/helper.h>\n", "from outside the layers"),
    ("cmake/defaults.cc", "#include <base/error.h>\n", "the ground beneath every layer"),
    ("base/CMakeLists.txt", "target_link_libraries(tavro_base PUBLIC tavro_app)\n",
     "tavro_base (base) may not link tavro_app (app)"),
    ("app/CMakeLists.txt", "target_link_libraries(tavro_app PUBLIC tavro_widgets)\n",
     "tavro_app links tavro_widgets, a library the layering table does not know"),
    ("json/CMakeLists.txt", "tavro_library(tavro_json_extra)\n",
     "defines tavro_json_extra, a library the layering table does not know"),
    ("app/CMakeLists.txt", "add_library(tavro_json STATIC other.cc)\n",
     "defines tavro_json, which the layering table builds from json/"),
    ("CMakeLists.txt", "target_link_libraries(tavro_base PUBLIC tavro_widgets)\n",
     "tavro_base links tavro_widgets, a library the layering table does not know"),
    ("CMakeLists.txt", "target_link_libraries(tavro_widgets PUBLIC tavro_base)\n",
     "links into tavro_widgets, a library the layering table does not know"),
    ("CMakeLists.txt", "link_libraries(tavro_json)\n", "links tavro_json (json) into every layer"),
    ("CMakeLists.txt", "link_libraries(tavro_extras)\n",
     "links tavro_extras, a library the layering table does not know"),
    ("widgets/CMakeLists.txt", "tavro_library(tavro_base)\n",
     "widgets/: a folder the layering table does not name"),
    ("json/inner/CMakeLists.txt", "\n", "json/inner/: a folder the layering table does not name"),
]


def problems_of(files, table=TABLE):
    with tempfile.TemporaryDirectory() as root:
        source_tree.write_tree(root, files)
        return layering_check.check(root, table)


class LayeringCheck(unittest.TestCase):
    def test_the_sound_tree_passes(self):
        self.assertEqual(problems_of(SOUND_TREE), [])

    def test_each_fault_fails(self):
        for name, lines, said in FAULTS:
            with self.subTest(file=name, lines=lines):
                files = dict(SOUND_TREE)
                files[name] = files.get(name, "") + lines
                problems = problems_of(files)
                self.assertTrue(any(said in p for p in problems), problems)

    def test_a_cycle_in_the_table_fails(self):
        allowed = dict(TABLE.allowed, base={"app"})
        problems = problems_of(SOUND_TREE, layering_check.Table(allowed, TABLE.libraries, TABLE.ground))
        self.assertIn("layering table: a cycle leaves no order from the ground up for "
                      "app, base, json", problems)

    def test_a_row_or_library_of_a_folder_without_a_row_fails(self):
        allowed = dict(TABLE.allowed, app={"base", "widgets"})
        libraries = dict(TABLE.libraries, tavro_widgets="widgets")
        problems = problems_of(SOUND_TREE, layering_check.Table(allowed, libraries, TABLE.ground))
        self.assertIn("layering table: app may use widgets, which has no row", problems)
        self.assertIn("layering table: tavro_widgets is built from widgets, which has no row",
                      problems)

    def test_the_real_table_has_an_order(self):
        problems = []
        layering_check.check_table(layering_check.DEFAULT_TABLE, problems)
        self.assertEqual(problems, [])


if __name__ == "__main__":
    unittest.main()
