#!/usr/bin/env bash
# The generated client is committed; regenerating it from the table must
# change nothing.
set -euo pipefail
src=${1:?source dir}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
python3 "$src/scripts/gen_api.py" --out "$out" >/dev/null
diff -r "$src/api/gen" "$out"
