#!/usr/bin/env bash
# Installs the build into a fresh prefix, as a user would with
# `cmake --install build --prefix ~/.local`, and checks that the installed
# programs run and that the three completion scripts landed where the shells
# look for them.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install check: $*" >&2; exit 1; }
"$prefix/bin/tavro" --version | grep -q '^tavro version ' || fail "installed tavro --version"
"$prefix/bin/tavro-tui" -version | grep -q '^tavro-tui ' || fail "installed tavro-tui -version"
for f in share/bash-completion/completions/tavro share/zsh/site-functions/_tavro \
         share/fish/vendor_completions.d/tavro.fish; do
  [ -s "$prefix/$f" ] || fail "missing or empty: $f"
done
