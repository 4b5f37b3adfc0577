#!/usr/bin/env bash
# Start-up time of both programs against a bare C++ program: `tavro
# --version` and `tavro-tui -version` must start within 1.5 times the bare
# program, which they can only while nothing but the C library is loaded at
# start-up.
# Usage: scripts/bench-startup.sh [RUNS]   (default 300)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-300}

[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target tavro tavro-tui minimal_program startup >/dev/null

for program in build/tavro build/tavro-tui; do
  echo "Libraries loaded at start-up by $program:"
  ldd "$program" | sed 's/^/  /'
  if ldd "$program" | grep -Eq 'libcurl|libssl|libcrypto|libnghttp|libgnutls'; then
    echo "error: $program loads libcurl or a TLS library at start-up" >&2
    exit 1
  fi
done

# The limit holds for --version; --help, which describes the first level of
# commands, is shown beside it.
echo
build/bench/startup -n "$runs" -r 1.5 -- build/tavro --version -- build/minimal_program
echo
build/bench/startup -n "$runs" -- build/tavro --help -- build/minimal_program
echo
build/bench/startup -n "$runs" -r 1.5 -- build/tavro-tui -version -- build/minimal_program
