#!/usr/bin/env bash
# tavro-tui's frames and keystrokes: the items table at 200 rows and the
# board at 200 cards, drawn whole and moved by one cursor-down keystroke, at
# 200x60 and 80x24 (bench/view_bench.cc); then the resident memory of
# tavro-tui with 200 items loaded (scripts/tui-memory.py), which must stay
# under 15 MB at both sizes. Extra arguments go to Google Benchmark.
# Usage: scripts/bench-tui.sh [--benchmark_repetitions=N ...]
set -euo pipefail
cd "$(dirname "$0")/.."

[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target view_bench tavro-tui >/dev/null

build/bench/view_bench --benchmark_repetitions=5 --benchmark_display_aggregates_only=true "$@"
python3 scripts/tui-memory.py --limit 15 build/tavro-tui
