#!/usr/bin/env bash
# The MCP bridge carrying an 8 MB tool result from a loopback MCP server, as
# an event stream and as plain JSON; the goal is the event stream in well
# under a second. Extra arguments go to Google Benchmark.
# Usage: scripts/bench-mcp.sh [--benchmark_repetitions=N ...]
set -euo pipefail
cd "$(dirname "$0")/.."

[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target mcp_stream_bench >/dev/null

exec build/bench/mcp_stream_bench "$@"
