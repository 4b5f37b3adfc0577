#!/usr/bin/env bash
# Writes README.md's transcripts afresh from the real programs against the
# test service (the suites of tests/tavro_readme_transcripts_test.cc and
# tests/tui_readme_screens_test.cc check they are current).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target tavro tavro-tui tavro_tests tui_tests
TAVRO_README_WRITE=1 "$build/tests/tavro_tests" --gtest_filter='ReadmeTranscripts.*'
TAVRO_README_WRITE=1 "$build/tests/tui_tests" --gtest_filter='TuiReadmeScreens.*'
