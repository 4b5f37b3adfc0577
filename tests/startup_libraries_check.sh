#!/usr/bin/env bash
# The programs (tavro, tavro-tui) start with the C library alone: every other
# shared library (curl, the TLS stack, the keyring, simdjson, utf8proc, even
# libm) is either linked in or opened when first used, since loading one
# costs a start as much as the rest of `tavro --version`.
set -euo pipefail
bin=${1:?program}
needed=$(readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
extra=$(grep -vE '^(libc\.so\.6|ld-linux[-a-z0-9_]*\.so\.[0-9]+)$' <<<"$needed" || true)
if [ -n "$extra" ]; then
  echo "shared libraries loaded at start-up besides the C library:"
  echo "$extra"
  exit 1
fi
