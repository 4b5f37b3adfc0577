#!/usr/bin/env bash
# A program that makes two typed calls links those two operations and none of
# the others: the generated client must not drag the whole interface along.
set -euo pipefail
bin=${1:?program}
syms=$(nm -C "$bin" | sed 's/^[0-9a-f ]* [A-Za-z] //')
for want in 'tavro::api::ParsePmItemResponse(' 'tavro::api::ParsePmStatesResponse(' \
            'tavro::api::ClientWithResponses::PmItemWithResponse(' \
            'tavro::api::ClientWithResponses::PmStatesWithResponse('; do
  grep -qF "$want" <<<"$syms" || { echo "missing: $want"; exit 1; }
done
# Any builder, sender, typed call or parser of another operation.
ops='(New[A-Z][A-Za-z]*Request(WithBody)?|Parse[A-Z][A-Za-z]*Response|Client::[A-Z][A-Za-z]*|ClientWithResponses::[A-Z][A-Za-z]*WithResponse)\('
unwanted=$(grep -oE "tavro::api::$ops" <<<"$syms" | sort -u |
           grep -vE '(PmItem|PmStates)(Request|Response|WithResponse)?\($|::Client::Client\($' || true)
if [ -n "$unwanted" ]; then
  echo "operations linked without being called:"
  echo "$unwanted"
  exit 1
fi
echo "two operations linked, nothing else"
