#!/usr/bin/env bash
# Decoding an item query answer of 1,000, 5,000 and 10,000 rows against
# simdjson's bare parse of the same bytes. The last lines give decode time
# over parse time per size (the fastest of the repetitions) and the
# machine's load; the goal is within 3x. The decode parses the answer in
# place, as it does one the HTTP layer read, while the bare parse first
# copies it, so its time over a bare parse in place follows. Beside them,
# the first decode of a new process, which pays for the memory it is the
# first to touch. The repetitions are interleaved at random, so that a busy
# spell of a shared machine slows all the measures alike rather than one of
# them. Extra arguments go to Google Benchmark.
# Usage: scripts/bench-decode.sh [--benchmark_repetitions=N ...]
set -euo pipefail
cd "$(dirname "$0")/.."

[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target decode_bench >/dev/null

exec build/bench/decode_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true \
  --benchmark_display_aggregates_only=true "$@"
