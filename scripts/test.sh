#!/usr/bin/env bash
# Runs the whole test suite: the release build, then the same suite built
# with AddressSanitizer and UndefinedBehaviorSanitizer in build-san/, then
# the suites that run our code on several threads under ThreadSanitizer in
# build-tsan/ (scripts/test-tsan.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRO_SANITIZE=ON -DTAVRO_BENCH=OFF >/dev/null
cmake --build build-san
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 ctest --test-dir build-san --output-on-failure -j "$jobs"

bash scripts/test-tsan.sh
