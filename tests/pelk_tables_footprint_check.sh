#!/usr/bin/env bash
# tavro links the shared library's date and time values and its constant
# tables but calls none of them, so none of their code or data may be in the
# program: neither a symbol of theirs nor one of their texts.
set -euo pipefail
bin=${1:?program}
linked=$(nm -C "$bin" | grep -E 'tavro::pelk::(dttm|apidef|dbo|api)::' || true)
if [ -n "$linked" ]; then
  echo "linked without being called:"
  echo "$linked" | head -20
  exit 1
fi
for text in '#/components/responses/Error' '^[A-Za-z_][A-Za-z0-9_]*$' \
            'Beklenmeyen bir hata' 'unable to parse time'; do
  if grep -qF -- "$text" "$bin"; then
    echo "table text in the program: $text"
    exit 1
  fi
done
echo "no table of the shared library in $bin"
