#!/usr/bin/env bash
# The session's shared caches under ThreadSanitizer: many threads asking for
# projects and members at once. Kept out of test.sh for its build time.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRO_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build-tsan --target work_session_test
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/work_session_test
