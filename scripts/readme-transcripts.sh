#!/usr/bin/env bash
# Writes README.md's transcripts afresh from the real programs against the
# test service (the test tavro_readme_transcripts_test checks they are current).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target tavro tavro-tui tavro_readme_transcripts_test tui_readme_screens_test
TAVRO_README_WRITE=1 "$build/tests/tavro_readme_transcripts_test"
TAVRO_README_WRITE=1 "$build/tests/tui_readme_screens_test"
