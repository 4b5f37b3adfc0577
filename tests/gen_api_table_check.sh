#!/usr/bin/env bash
# The generator's own checks on small tables of their own: the counts that a
# table declares of itself, the interface's first and last member, and names
# that would break the interface's byte order.
set -euo pipefail
src=${1:?source dir}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# gen NAME EXPECTED-ERROR (empty: must succeed), table text on stdin
gen() {
  local name=$1 want=$2 dir=$tmp/$1
  mkdir -p "$dir/table"
  cat >"$dir/table/t.api"
  if out=$(python3 "$src/scripts/gen_api.py" --table "$dir/table" --out "$dir/out" 2>&1); then
    [ -z "$want" ] || { echo "$name: generated, wanted: $want"; exit 1; }
  else
    [ -n "$want" ] || { echo "$name: failed: $out"; exit 1; }
    grep -qF -- "$want" <<<"$out" || { echo "$name: got: $out; wanted: $want"; exit 1; }
  fi
}

# Three operations, two with a body: five members of the interface.
three_ops='record R
  a text plain
op apply POST /v1/a
  body R
op Apple GET /v1/b
op ApplePie POST /v1/c
  body R'

gen interface_counts_hold '' <<API
expect all members 5
expect all first Apple
expect all last applyWithBody
$three_ops
API
# Byte order: capitals before small letters, and a name before every longer
# name that begins with it.
grep -A6 'concept ClientInterface' "$tmp/interface_counts_hold/out/client_interface.h" |
  tr -d ' ' | grep '^&C::' | tr '\n' ' ' >"$tmp/order"
want='&C::Apple; &C::ApplePie; &C::ApplePieWithBody; &C::apply; &C::applyWithBody; '
[ "$(cat "$tmp/order")" = "$want" ] || { echo "order: $(cat "$tmp/order")"; exit 1; }

gen wrong_member_count 'the table declares 4 members but holds 5' <<API
expect all members 4
$three_ops
API

gen wrong_last_member 'the table declares WsUpdateWithBody last but holds applyWithBody' <<'API'
expect all last WsUpdateWithBody
record R
  a text plain
op apply POST /v1/a
  body R
API

gen name_of_a_twin 'FooWithBody is also the raw-body member of Foo' <<'API'
record R
  a text plain
op Foo POST /v1/foo
  body R
op FooWithBody GET /v1/foo/raw
API

gen file_counts 'holds 1' <<'API'
expect ops 2
op Foo GET /v1/foo
API
echo "generator checks hold"
