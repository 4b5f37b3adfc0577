#!/usr/bin/env python3
"""Every test that tests/long_tests.cmake gives a cost is a test of the
build. CTest reads that file after the test programs listed their tests,
and sets nothing on a name it does not know, without a word: a long test
renamed would quietly lose its cost. The names are checked against the
tests that CTest itself lists for the build.

Usage: long_tests_check.py CTEST BUILD_DIR LONG_TESTS_FILE
"""
import json
import re
import subprocess
import sys

SETTING = re.compile(r"^\s*set_tests_properties\s*\(([^)]*)\)", re.M)


def named_tests(text):
    """The tests that each set_tests_properties of `text` names."""
    names = []
    for args in SETTING.findall(text):
        words = args.split()
        names += words[:words.index("PROPERTIES")] if "PROPERTIES" in words else words
    return names


def main():
    ctest, build, long_tests = sys.argv[1:4]
    listed = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"],
                            capture_output=True, text=True, check=True)
    known = {t["name"] for t in json.loads(listed.stdout)["tests"]}
    with open(long_tests, encoding="utf-8") as f:
        names = named_tests(f.read())
    unknown = [n for n in names if n not in known]
    for n in unknown:
        print(f"{long_tests}: {n} is no test of this build; renamed or removed? "
              "Give its cost to the test's new name, or drop the line.")
    if not names:
        print(f"{long_tests}: names no test")
    return 1 if unknown or not names else 0


if __name__ == "__main__":
    sys.exit(main())
