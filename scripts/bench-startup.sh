#!/usr/bin/env bash
# Start-up time of tavro against a bare C++ program: `tavro --version`,
# `--help` and completion must start within 1.5 times the bare program, which
# they can only while nothing heavy (libcurl, OpenSSL) is linked at start-up.
# Usage: scripts/bench-startup.sh [RUNS]   (default 300)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-300}

[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target tavro minimal_program startup >/dev/null

echo "Libraries loaded at start-up by build/tavro:"
ldd build/tavro | sed 's/^/  /'
if ldd build/tavro | grep -Eq 'libcurl|libssl|libcrypto|libnghttp|libgnutls'; then
  echo "error: build/tavro loads libcurl or a TLS library at start-up" >&2
  exit 1
fi

status=0
for args in "--version" "--help"; do
  echo
  build/bench/startup -n "$runs" -r 1.5 -- build/tavro $args -- build/minimal_program || status=$?
done
exit "$status"
