#!/usr/bin/env bash
# What runs on several threads, under ThreadSanitizer: a context cancelled
# from several threads at once, the session's shared caches with many
# threads asking for projects and members at once, and the MCP bridge's
# calls running beside the reading of its input and within its bounds. Kept
# out of test.sh for its build time.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRO_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
# The test programs hold a package each; a suite file runs alone through a
# filter of the test suites it defines.
files=(base_error_context_test work_session_test pelk_mcp_jsonrpc_test pelk_mcp_bridge_test
  pelk_mcp_bridge_serving_test pelk_mcp_bounds_test)
program_of() { echo "${1%%_*}_tests"; }
suites_of() {
  grep -oE '^TEST(_F|_P)?\([A-Za-z0-9_]+' "tests/$1.cc" | sed -E 's/.*\(//; s/$/.*/' | sort -u | paste -sd:
}
programs=()
for f in "${files[@]}"; do programs+=("$(program_of "$f")"); done
cmake --build build-tsan --target $(printf '%s\n' "${programs[@]}" | sort -u)
for f in "${files[@]}"; do
  TSAN_OPTIONS=halt_on_error=1 "build-tsan/tests/$(program_of "$f")" --gtest_filter="$(suites_of "$f")"
done
