#!/usr/bin/env bash
# Installs the build into a fresh prefix, as a user would with
# `cmake --install build --prefix ~/.local`, and checks that the installed
# programs run and that the three completion scripts landed where the shells
# look for them. The build's install manifest is left as it was found: it
# names what the user installed, for the README's uninstall step.
set -euo pipefail
build=$1
work=$(mktemp -d)
prefix=$work/prefix
source "$(dirname "$0")/install_manifest.sh"
keep_manifest "$build" "$work"
trap 'restore_manifest; rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install check: $*" >&2; exit 1; }
"$prefix/bin/tavro" --version | grep -q '^tavro version ' || fail "installed tavro --version"
"$prefix/bin/tavro-tui" -version | grep -q '^tavro-tui ' || fail "installed tavro-tui -version"
for f in share/bash-completion/completions/tavro share/zsh/site-functions/_tavro \
         share/fish/vendor_completions.d/tavro.fish; do
  [ -s "$prefix/$f" ] || fail "missing or empty: $f"
done
