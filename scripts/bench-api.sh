#!/usr/bin/env bash
# The generic caller on a generated document of 1,223 operations (about
# 13 MB): the catalogue built in process, and a whole `tavro api` listing
# against a loopback server with its peak memory (peak_rss_MB), and Python's
# json.loads and simdjson's parse of the same bytes. The goals: the listing
# within 0.1 s, three times the document's size (doc_MB), and 0.3 of
# json.loads; the last lines give the ratios (the fastest of the repetitions)
# and the machine's load. Extra arguments go to Google Benchmark.
# Usage: scripts/bench-api.sh [--benchmark_repetitions=N ...]
set -euo pipefail
cd "$(dirname "$0")/.."

[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target api_catalogue_bench tavro >/dev/null

exec build/bench/api_catalogue_bench --benchmark_repetitions=5 --benchmark_display_aggregates_only=true "$@"
