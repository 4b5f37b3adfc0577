#!/usr/bin/env bash
# What runs on several threads, under ThreadSanitizer: the session's shared
# caches with many threads asking for projects and members at once, and the
# MCP bridge's calls running beside the reading of its input. Kept out of
# test.sh for its build time.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRO_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
tests=(work_session_test pelk_mcp_jsonrpc_test pelk_mcp_bridge_test pelk_mcp_bridge_serving_test)
cmake --build build-tsan --target "${tests[@]}"
for t in "${tests[@]}"; do TSAN_OPTIONS=halt_on_error=1 "build-tsan/tests/$t"; done
